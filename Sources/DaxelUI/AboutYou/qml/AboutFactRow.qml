import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "AboutYouSymbols.js" as Symbols

// One fact: its text, where it came from, and while the pointer is over it a menu to edit, move
// or delete it; in edit mode a field with Save (Return saves, Escape leaves without saving).
Item {
    id: row
    objectName: "factRow"
    property var page
    property var fact
    property bool editing: false
    readonly property bool hovering: hover.hovered
    width: parent ? parent.width : 400
    implicitHeight: (editing ? editRow.implicitHeight : line.implicitHeight) + 8

    function startEditing() {
        editField.text = fact.text
        editing = true
        editField.forceActiveFocus()
    }
    function commit() {
        page.edit(fact.id, editField.text)
        editing = false
    }

    HoverHandler { id: hover }
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: row.hovering ? Qt.rgba(MainWindowStyle.secondaryText.r, MainWindowStyle.secondaryText.g,
                                      MainWindowStyle.secondaryText.b, 0.08) : "transparent"
    }
    RowLayout {
        id: line
        visible: !row.editing
        x: 6; y: 4
        width: row.width - 12
        spacing: 8
        TextEdit {
            objectName: "factText"
            Layout.fillWidth: true
            text: row.fact.text
            textFormat: TextEdit.PlainText
            Accessible.name: text
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: MainWindowStyle.body
            color: MainWindowStyle.primary
        }
        Text {
            objectName: "factMark"
            visible: row.fact.mark !== ""
            text: Symbols.glyph(row.fact.mark === "pencil" ? "pencil.circle" : row.fact.mark)
            font.pixelSize: 11
            color: MainWindowStyle.tertiaryText
            Accessible.role: Accessible.Graphic
            Accessible.name: row.fact.tip
            ToolTip.visible: markArea.containsMouse
            ToolTip.text: row.fact.tip
            MouseArea { id: markArea; anchors.fill: parent; hoverEnabled: true }
        }
        Item {
            objectName: "factMenuButton"
            visible: row.hovering
            implicitWidth: 18
            implicitHeight: 16
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: "More"
            Accessible.onPressAction: factMenu.open()
            Text {
                anchors.centerIn: parent
                text: Symbols.glyph("ellipsis")
                font.pixelSize: 13
                color: MainWindowStyle.secondaryText
            }
            MouseArea { anchors.fill: parent; onClicked: factMenu.open() }
            Popup {
                id: factMenu
                objectName: "factMenu"
                y: parent.height + 2
                x: parent.width - width
                width: 170
                padding: 4
                background: Rectangle {
                    radius: 6
                    color: MainWindowStyle.windowBackground
                    border.width: 0.5
                    border.color: MainWindowStyle.separator
                }
                contentItem: Column {
                    spacing: 0
                    AboutMenuEntry { title: "Edit"; onTriggered: { factMenu.close(); row.startEditing() } }
                    AboutMenuEntry { title: "Move to"; header: true }
                    Repeater {
                        model: row.fact.moveTargets
                        delegate: AboutMenuEntry {
                            objectName: "moveTo:" + modelData.category
                            title: "    " + modelData.title
                            onTriggered: { factMenu.close(); row.page.move(row.fact.id, modelData.category) }
                        }
                    }
                    Rectangle { width: parent.width; height: 1; color: MainWindowStyle.separator }
                    AboutMenuEntry {
                        title: "Delete"
                        destructive: true
                        onTriggered: { factMenu.close(); row.page.remove(row.fact.id) }
                    }
                }
            }
        }
    }
    RowLayout {
        id: editRow
        visible: row.editing
        x: 6; y: 4
        width: row.width - 12
        spacing: 8
        TextField {
            id: editField
            objectName: "editField"
            Layout.fillWidth: true
            font: MainWindowStyle.body
            onAccepted: row.commit()
            Keys.onEscapePressed: row.editing = false
        }
        Button {
            objectName: "saveEdit"
            text: "Save"
            flat: true
            onClicked: row.commit()
        }
    }
}
