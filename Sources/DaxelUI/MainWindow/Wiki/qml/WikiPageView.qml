import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One Wiki page: back to the list and over to the Memory section, the entity's name and kind,
// its other names, summary and attributes, what is known about it, what it is connected to and
// when it last changed. At most 820 wide and centred.
ScrollView {
    id: view
    objectName: "wikiPage"
    property QtObject model: null
    property var page: ({})
    contentWidth: availableWidth

    Item {
        width: view.availableWidth
        implicitHeight: column.implicitHeight + 40

        ColumnLayout {
            id: column
            width: Math.min(820, parent.width - 40)
            x: (parent.width - width) / 2
            y: 20
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: "wikiBack"
                    flat: true
                    text: "‹ " + wording.forDisplay("All pages")
                    font: MainWindowStyle.body
                    onClicked: view.model.closePage()
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "wikiOpenInMemory"
                    text: wording.forDisplay("Open in Memory")
                    font: MainWindowStyle.secondary
                    color: MainWindowStyle.accent
                    TapHandler { onTapped: view.model.openInMemory() }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                }
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Text {
                    objectName: "wikiPageTitle"
                    text: view.page.name || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 26
                    font.weight: Font.DemiBold
                    font.family: "serif"
                    color: MainWindowStyle.primary
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: column.width - badge.width - 8
                }
                KindBadge { id: badge; label: view.page.badge || "" }
                Item { Layout.fillWidth: true }
            }

            Text {
                visible: view.page.otherNames !== undefined
                Layout.fillWidth: true
                text: view.page.otherNames || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }

            TextEdit {
                visible: view.page.summary !== undefined
                Layout.fillWidth: true
                text: view.page.summary || ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 14
                color: MainWindowStyle.primary
            }

            CardSurface {
                objectName: "wikiAttributes"
                visible: (view.page.attributes || []).length > 0
                Layout.fillWidth: true
                Column {
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: view.page.attributes || []
                        delegate: Row {
                            required property var modelData
                            width: parent.width
                            spacing: 8
                            Text {
                                width: 120
                                text: modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: MainWindowStyle.body
                                color: MainWindowStyle.secondaryText
                            }
                            TextEdit {
                                width: parent.width - 128
                                text: modelData.value
                                textFormat: TextEdit.PlainText
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                font: MainWindowStyle.body
                                color: MainWindowStyle.primary
                            }
                        }
                    }
                }
            }

            CardSurface {
                objectName: "wikiMemories"
                visible: (view.page.memories || []).length > 0
                Layout.fillWidth: true
                Column {
                    width: parent.width
                    spacing: 6
                    CardHeader { title: "What's known"; symbol: "☰" }
                    Repeater {
                        model: view.page.memories || []
                        delegate: DashboardRow {
                            required property var modelData
                            objectName: "wikiMemory_" + modelData.id
                            symbol: modelData.glyph
                            title: modelData.title
                            detail: modelData.detail
                            onClicked: view.model.openMemory(modelData.id)
                        }
                    }
                }
            }

            CardSurface {
                objectName: "wikiNothingRecorded"
                visible: view.page.nothingRecorded === true
                Layout.fillWidth: true
                EmptyCardText { text: "Nothing recorded about this yet." }
            }

            CardSurface {
                objectName: "wikiConnected"
                visible: (view.page.related || []).length > 0
                Layout.fillWidth: true
                Column {
                    width: parent.width
                    spacing: 6
                    CardHeader { title: "Connected to"; symbol: "⁂" }
                    Repeater {
                        model: view.page.related || []
                        delegate: DashboardRow {
                            required property var modelData
                            objectName: "wikiLink_" + modelData.nodeID
                            symbol: modelData.glyph
                            title: modelData.title
                            detail: modelData.detail
                            onClicked: view.model.openNode(modelData.nodeID)
                        }
                    }
                }
            }

            Text {
                objectName: "wikiFooter"
                text: view.page.footer || ""
                textFormat: Text.PlainText
                font: MainWindowStyle.secondary
                color: MainWindowStyle.tertiaryText
            }
        }
    }
}
