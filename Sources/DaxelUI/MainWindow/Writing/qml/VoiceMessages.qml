import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// Your messages: the search, the delete menu and the newest 60 of the visible messages.
ColumnLayout {
    id: messages
    objectName: "voiceMessages"
    property QtObject model: null
    property var page: ({})
    readonly property var rows: page.rows || []
    signal deleteEverything()
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: wording.forDisplay("Your messages").toUpperCase()
            font: MainWindowStyle.cardTitle
            color: MainWindowStyle.secondaryText
        }
        Item { Layout.fillWidth: true }
        TextField {
            objectName: "voiceSearch"
            Layout.maximumWidth: 200
            Layout.preferredWidth: 200
            text: messages.page.search || ""
            placeholderText: wording.forDisplay("Search")
            font: MainWindowStyle.body
            onTextEdited: messages.model.setSearch(text)
        }
        ToolButton {
            objectName: "voiceDeleteMenuButton"
            Layout.preferredWidth: 30
            text: "\u22EF"
            font: MainWindowStyle.body
            Accessible.name: wording.forDisplay("Delete messages")
            onClicked: deleteMenu.open()
            Menu {
                id: deleteMenu
                objectName: "voiceDeleteMenu"
                y: parent.height
                width: 270
                Repeater {
                    model: messages.page.deleteCategories || []
                    WritingMenuItem {
                        objectName: "deleteCategory_" + modelData.value
                        text: modelData.title
                        onTriggered: messages.model.deleteCategory(modelData.value)
                    }
                }
                MenuSeparator {}
                WritingMenuItem {
                    objectName: "deleteEverything"
                    text: wording.forDisplay("Delete everything\u2026")
                    palette.windowText: MainWindowStyle.error
                    onTriggered: messages.deleteEverything()
                }
            }
        }
    }
    Rectangle {
        visible: messages.rows.length > 0
        Layout.fillWidth: true
        implicitHeight: list.implicitHeight
        radius: 10
        color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.035)
        ColumnLayout {
            id: list
            objectName: "voiceMessageList"
            width: parent.width
            spacing: 0
            Repeater {
                model: messages.rows
                ColumnLayout {
                    id: entry
                    objectName: "voiceMessage_" + modelData.id
                    Layout.fillWidth: true
                    spacing: 0
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        spacing: 10
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 3
                            Text {
                                Layout.fillWidth: true
                                text: modelData.text
                                textFormat: Text.PlainText
                                font: MainWindowStyle.body
                                color: MainWindowStyle.primary
                                opacity: modelData.ignored ? 0.45 : 1
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                            }
                            RowLayout {
                                spacing: 6
                                Text { text: modelData.where; textFormat: Text.PlainText; font: MainWindowStyle.secondary; color: MainWindowStyle.secondaryText }
                                Text { text: "\u00B7"; font: MainWindowStyle.secondary; color: MainWindowStyle.secondaryText }
                                Text { text: modelData.age; font: MainWindowStyle.secondary; color: MainWindowStyle.secondaryText }
                                WritingGlyph { visible: modelData.edited; name: "pencil"; color: MainWindowStyle.secondaryText }
                                Text {
                                    visible: modelData.edited
                                    text: wording.forDisplay("edited AI draft")
                                    font: MainWindowStyle.secondary
                                    color: MainWindowStyle.secondaryText
                                }
                                Text {
                                    visible: modelData.ignored
                                    text: wording.forDisplay("ignored")
                                    font: MainWindowStyle.secondary
                                    color: MainWindowStyle.secondaryText
                                }
                            }
                        }
                        ToolButton {
                            objectName: "messageOptions_" + modelData.id
                            Layout.preferredWidth: 26
                            Layout.leftMargin: 8
                            Layout.alignment: Qt.AlignTop
                            text: "\u2026"
                            font: MainWindowStyle.body
                            Accessible.name: wording.forDisplay("Message options")
                            onClicked: rowMenu.open()
                            Menu {
                                id: rowMenu
                                y: parent.height
                                WritingMenuItem {
                                    objectName: "messageToggle_" + modelData.id
                                    text: modelData.toggleTitle
                                    onTriggered: messages.model.toggleExcluded(modelData.id)
                                }
                                WritingMenuItem {
                                    objectName: "messageDelete_" + modelData.id
                                    text: wording.forDisplay("Delete")
                                    palette.windowText: MainWindowStyle.error
                                    onTriggered: messages.model.deleteSample(modelData.id)
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "voiceMessageDivider"
                        visible: index < messages.rows.length - 1
                        Layout.fillWidth: true
                        height: 1
                        color: MainWindowStyle.separator
                    }
                }
            }
        }
    }
    Text {
        objectName: "voiceMore"
        visible: (messages.page.more || "") !== ""
        text: messages.page.more || ""
        font: MainWindowStyle.secondary
        color: MainWindowStyle.tertiaryText
    }
    Text {
        objectName: "voiceNoMessages"
        visible: messages.rows.length === 0
        text: messages.page.emptyText || ""
        font: MainWindowStyle.secondary
        color: MainWindowStyle.secondaryText
    }
}
