import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "qrc:/DaxelUI/Shared/qml"
import "AboutYouSymbols.js" as Symbols
import "qrc:/DaxelUI/Shared/qml/PopupRoom.js" as PopupRoom

// One fact: its text, where it came from, and while the pointer or the keys are on it a menu to
// edit, move or delete it; in edit mode a field with Save (Return saves, Escape leaves without
// saving).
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
            // Selectable, yet a text a screen reader reads as such, not a blank filler.
            Accessible.role: Accessible.StaticText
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
        // The menu button keeps its width in the line and hangs over the row's padding, a
        // pointer's target of 24×24 in a line of the body font.
        Item {
            Layout.fillHeight: true
            implicitWidth: 24
            Item {
                id: menuButton
                objectName: "factMenuButton"
                anchors.centerIn: parent
                width: 24
                height: 24
                // Shown while the pointer is over the row, and while the keys are on it or its
                // menu is open: always a Tab stop, so the keyboard reaches it and it shows then.
                opacity: row.hovering || activeFocus || factMenu.visible ? 1 : 0
                activeFocusOnTab: true
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: "More"
                Accessible.onPressAction: menuButton.openMenu()
                Keys.onSpacePressed: menuButton.openMenu()
                Keys.onReturnPressed: menuButton.openMenu()
                Keys.onEnterPressed: menuButton.openMenu()
                // A menu opened from the keys gives them back to the button when it closes.
                property bool keysReturn: false
                function openMenu() {
                    keysReturn = activeFocus
                    factMenu.open()
                }
                Rectangle {
                    objectName: "factMenuFocusRing"
                    anchors.fill: parent
                    radius: 6
                    color: "transparent"
                    border.width: 2
                    border.color: MainWindowStyle.accent
                    visible: menuButton.activeFocus
                }
                Text {
                    anchors.centerIn: parent
                    text: Symbols.glyph("ellipsis")
                    font.pixelSize: 13
                    color: MainWindowStyle.secondaryText
                }
                MouseArea { anchors.fill: parent; onClicked: menuButton.openMenu() }
                Popup {
                    id: factMenu
                    objectName: "factMenu"
                    // Below the button, or above it where the window ends too soon for it.
                    y: menuButton.height + 2
                    x: menuButton.width - width
                    width: 170
                    padding: 4
                    margins: 8
                    focus: true
                    onAboutToShow: {
                        contentItem.forceLayout()
                        const tall = contentItem.implicitHeight + topPadding + bottomPadding
                        const fits = PopupRoom.below(menuButton, menuButton.height + 2, 8) >= tall
                        factMenu.y = fits ? menuButton.height + 2 : -tall - 2
                    }
                    // The keys walk its entries from "Edit"; Escape closes it.
                    onOpened: { contentItem.start(); contentItem.forceActiveFocus() }
                    onClosed: if (menuButton.keysReturn && !row.editing) menuButton.forceActiveFocus(Qt.PopupFocusReason)
                    background: Rectangle {
                        radius: 6
                        color: MainWindowStyle.windowBackground
                        border.width: 0.5
                        border.color: MainWindowStyle.separator
                    }
                    contentItem: MenuColumn {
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
