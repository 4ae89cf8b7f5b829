import QtQuick
import QtQuick.Controls
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// One kept item: its icon, name and detail line; while hovered, Show in Finder and Remove the
// copy. A click opens it in the panel; it can be dragged out as the kept copy.
Item {
    id: row
    required property var files
    required property var item
    readonly property bool hovering: hover.hovered
    // The list's keyboard walk: the focused row holds the focus and wears a ring.
    focus: ListView.view !== null && ListView.view.focusedID === row.item.id
    implicitHeight: content.implicitHeight + 12
    Accessible.role: Accessible.Button
    Accessible.name: item.name + ", " + item.detail
    Accessible.description: item.hint

    // Seen also while the pointer is over one of the row's own buttons.
    HoverHandler { id: hover }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.hovering ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }
    Rectangle {
        objectName: "rowRing"
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: DaxelTheme.accent
        visible: row.activeFocus
    }
    FileDragSource { id: drag; objectName: "drag"; uri: row.item.uri; area: area }
    MouseArea {
        id: area
        objectName: "rowArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: drag
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) menu.popup()
            else if (row.ListView.view && row.ListView.view.clickRow) row.ListView.view.clickRow(row.item.id)
            else row.files.openItem(row.item.id)
        }
    }
    Row {
        id: content
        x: 8; y: 6
        width: row.width - 16
        spacing: 10
        Image {
            objectName: "icon"
            width: 28; height: 28
            sourceSize: Qt.size(28, 28)
            cache: false
            source: row.item.icon
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            spacing: 1
            width: content.width - 28 - 10 - (actions.visible ? actions.width + 10 : 0)
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "name"
                width: parent.width
                text: row.item.name
                font: DaxelTheme.bodyFont; color: DaxelTheme.primaryText
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "detail"
                width: parent.width
                text: row.item.detail
                font: DaxelTheme.captionFont; color: DaxelTheme.tertiaryText
                elide: Text.ElideRight
            }
        }
        Row {
            id: actions
            objectName: "hoverActions"
            visible: row.hovering
            spacing: 6
            anchors.verticalCenter: parent.verticalCenter
            AbstractButton {
                objectName: "reveal"
                implicitWidth: 20; implicitHeight: 20
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: wording.forDisplay("Show in Finder")
                Accessible.name: wording.forDisplay("Show in Finder")
                contentItem: Symbol { name: "magnifyingglass.circle"; size: 13; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Item {}
                onClicked: row.files.revealItem(row.item.id)
            }
            AbstractButton {
                objectName: "remove"
                implicitWidth: 20; implicitHeight: 20
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: wording.forDisplay("Remove the copy (moves it to the Trash)")
                Accessible.name: wording.forDisplay("Remove the copy (moves it to the Trash)")
                contentItem: Symbol { name: "trash"; size: 13; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                background: Item {}
                onClicked: row.files.removeItem(row.item.id)
            }
        }
    }
    Menu {
        id: menu
        objectName: "rowMenu"
        PlainMenuItem { objectName: "menuOpen"; text: wording.forDisplay("Open"); onTriggered: row.files.openItem(row.item.id) }
        PlainMenuItem { objectName: "menuReveal"; text: wording.forDisplay("Show in Finder"); onTriggered: row.files.revealItem(row.item.id) }
        MenuSeparator {}
        PlainMenuItem {
            objectName: "menuRemove"
            text: wording.forDisplay("Remove copy")
            palette.windowText: DaxelTheme.warning
            onTriggered: row.files.removeItem(row.item.id)
        }
    }
}
