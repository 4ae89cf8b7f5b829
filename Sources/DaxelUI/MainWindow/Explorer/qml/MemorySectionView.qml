import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "qrc:/DaxelUI/Shared/qml"

// The Memory section: the search field, the filter bar and the entity or memory list on the
// left; the selected entity's detail, or the selected memory with its newer versions, on the
// right; Show in Graph above the detail and the status banner at the bottom.
Item {
    id: section
    objectName: "memorySection"
    property QtObject model: null
    readonly property var list: model ? model.list : ({})
    readonly property var filters: model ? model.filters : ({})
    readonly property var detail: model ? model.detail : ({})
    readonly property var toolbar: model ? model.toolbar : ({})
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
                objectName: "memorySearch"
                Layout.fillWidth: true
                Layout.margins: 10
                Layout.bottomMargin: 0
                prompt: section.list.prompt || ""
                text: section.list.searchText || ""
                onEdited: (text) => section.model.setSearchText(text)
                onDown: rows.enter()
            }
            MemoryFilterBar {
                Layout.fillWidth: true
                Layout.margins: 10
                adapter: section.model
                state: section.filters
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: MainWindowStyle.separator }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                KeyedList {
                    id: rows
                    objectName: "memoryList"
                    anchors.fill: parent
                    anchors.margins: 6
                    clip: true
                    spacing: 2
                    rows: section.list.rows || []
                    selectedID: {
                        const shown = section.list.rows || []
                        for (let i = 0; i < shown.length; ++i) if (shown[i].selected) return shown[i].id
                        return ""
                    }
                    onOpen: (id) => section.model.selectRow(id)
                    ScrollBar.vertical: ScrollBar {}
                    Accessible.role: Accessible.List
                    Accessible.name: section.list.prompt || ""
                    delegate: HoverRow {
                        id: row
                        required property var modelData
                        objectName: "row_" + modelData.id
                        rowID: modelData.id
                        width: rows.width
                        selected: modelData.selected === true
                        accessibleName: modelData.name !== undefined ? modelData.name + ", " + modelData.detail
                                                                     : modelData.statement
                        onClicked: rows.clickRow(modelData.id)
                        RowLayout {
                            visible: row.modelData.name !== undefined
                            width: parent.width
                            height: visible ? implicitHeight : 0
                            spacing: 8
                            Text {
                                Layout.preferredWidth: 16
                                text: row.modelData.glyph || ""
                                color: MainWindowStyle.secondaryText
                                horizontalAlignment: Text.AlignHCenter
                                Accessible.ignored: true
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 1
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.name || ""
                                    textFormat: Text.PlainText
                                    font: MainWindowStyle.body
                                    color: MainWindowStyle.primary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.detail || ""
                                    textFormat: Text.PlainText
                                    font: MainWindowStyle.secondary
                                    color: MainWindowStyle.secondaryText
                                }
                            }
                        }
                        MemoryRowLabel {
                            visible: row.modelData.statement !== undefined
                            width: parent.width
                            height: visible ? implicitHeight : 0
                            memory: row.modelData
                        }
                    }
                }
                EmptyState {
                    objectName: "memoryListPlaceholder"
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
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                RowLayout {
                    visible: section.toolbar.showInGraph === true
                    Layout.fillWidth: true
                    Layout.margins: 8
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "showInGraph"
                        text: "⁂ " + wording.forDisplay("Show in Graph")
                        // The name without the drawn mark.
                        Accessible.name: wording.forDisplay("Show in Graph")
                        font: MainWindowStyle.secondary
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: section.toolbar.graphHelp || ""
                        onClicked: section.model.showInGraph()
                    }
                }
                Loader {
                    id: detailLoader
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: section.detail.kind === "entity" ? entityDetail
                                   : section.detail.kind === "memory" ? memoryDetail : emptyDetail
                }
            }
        }
    }

    Component {
        id: entityDetail
        NodeDetailView { adapter: section.model; detail: section.detail }
    }
    Component {
        id: memoryDetail
        ScrollView {
            objectName: "memoryDetail"
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ColumnLayout {
                width: parent.width - 40
                x: 20
                y: 20
                spacing: 16
                MemoryDetailPane {
                    Layout.fillWidth: true
                    adapter: section.model
                    memory: section.detail.inspector || ({})
                }
                SupersedeChainView {
                    Layout.fillWidth: true
                    state: section.detail.chain || ({})
                    onOpen: (id) => section.model.openNewerVersion(id)
                }
                Item { implicitHeight: 20 }
            }
        }
    }
    Component {
        id: emptyDetail
        Item {
            EmptyState {
                objectName: "detailPlaceholder"
                anchors.centerIn: parent
                width: Math.min(parent.width - 24, 320)
                state: section.detail.empty || ({})
            }
        }
    }

    StatusBanner {
        objectName: "memoryBanner"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        message: section.banner.message || ""
        error: section.banner.error || ""
        onDismiss: section.model.dismissBanner()
    }
}
