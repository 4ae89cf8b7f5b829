import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "qrc:/DaxelUI/Shared/qml"

// The Activity section: the search field, the app and time filters and the captures, newest
// first, page by page with Load Older, on the left; the selected capture on the right; the
// status banner at the bottom.
Item {
    id: section
    objectName: "activitySection"
    property QtObject model: null
    readonly property var list: model ? model.list : ({})
    readonly property var filters: model ? model.filters : ({})
    readonly property var detail: model ? model.detail : ({})
    readonly property var banner: model ? model.banner : ({})

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal

        ColumnLayout {
            SplitView.minimumWidth: 260
            // In a small window the list gives way first, so the detail keeps its smallest width.
            SplitView.preferredWidth: Math.max(260, Math.min(320, split.width - 320))
            SplitView.maximumWidth: 440
            spacing: 0
            SearchField {
                objectName: "activitySearch"
                Layout.fillWidth: true
                Layout.margins: 10
                Layout.bottomMargin: 0
                prompt: section.list.prompt || ""
                text: section.list.searchText || ""
                onEdited: (text) => section.model.setSearchText(text)
                onDown: rows.enter()
            }
            RowLayout {
                Layout.margins: 10
                spacing: 6
                FilterMenu {
                    objectName: "appMenu"
                    title: "App"
                    options: section.filters.appOptions || []
                    value: section.filters.app || ""
                    onChosen: (value) => section.model.setAppFilter(value)
                }
                FilterMenu {
                    objectName: "timeMenu"
                    title: "Time"
                    separateFirst: false
                    options: section.filters.windowOptions || []
                    value: section.filters.window || ""
                    onChosen: (value) => section.model.setTimeWindow(value)
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: MainWindowStyle.separator }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                KeyedList {
                    id: rows
                    objectName: "activityList"
                    anchors.fill: parent
                    anchors.margins: 6
                    clip: true
                    spacing: 2
                    rows: section.list.rows || []
                    selectedID: section.list.selectedID || ""
                    onOpen: (id) => section.model.selectRow(id)
                    ScrollBar.vertical: ScrollBar {}
                    Accessible.role: Accessible.List
                    Accessible.name: section.list.prompt || ""
                    delegate: HoverRow {
                        id: row
                        required property var modelData
                        objectName: "capture_" + modelData.id
                        rowID: modelData.id
                        width: rows.width
                        padding: 6
                        selected: modelData.id === section.list.selectedID
                        accessibleName: modelData.title + ", " + modelData.detail
                        onClicked: rows.clickRow(modelData.id)
                        ColumnLayout {
                            width: parent.width
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                font: MainWindowStyle.body
                                color: MainWindowStyle.primary
                                // Cut in the middle: files of one folder keep their own names.
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.detail
                                textFormat: Text.PlainText
                                font: MainWindowStyle.secondary
                                color: MainWindowStyle.secondaryText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    footer: Item {
                        width: rows.width
                        height: section.list.hasMore === true ? older.implicitHeight + 12 : 0
                        Text {
                            id: older
                            objectName: "loadOlder"
                            visible: section.list.hasMore === true
                            anchors.centerIn: parent
                            text: wording.forDisplay("Load Older")
                            font: MainWindowStyle.body
                            color: MainWindowStyle.accent
                            TapHandler { onTapped: section.model.loadOlder() }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            Accessible.role: Accessible.Link
                            Accessible.name: text
                            Accessible.onPressAction: section.model.loadOlder()
                        }
                    }
                }
                EmptyState {
                    objectName: "activityPlaceholder"
                    visible: section.list.placeholder !== undefined
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 24, 320)
                    state: section.list.placeholder || ({})
                }
            }
        }

        Item {
            SplitView.minimumWidth: 320
            SplitView.fillWidth: true
            Loader {
                anchors.fill: parent
                sourceComponent: section.detail.kind === "capture" ? captureDetail : emptyDetail
            }
        }
    }

    Component {
        id: captureDetail
        SourceDetailView { adapter: section.model; record: section.detail }
    }
    Component {
        id: emptyDetail
        Item {
            EmptyState {
                objectName: "activityDetailPlaceholder"
                anchors.centerIn: parent
                width: Math.min(parent.width - 24, 320)
                state: section.detail.empty || ({})
            }
        }
    }

    StatusBanner {
        objectName: "activityBanner"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        message: section.banner.message || ""
        error: section.banner.error || ""
        onDismiss: section.model.dismissBanner()
    }
}
