import QtQuick
import QtQuick.Controls
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// One entry of a browsed folder: icon and name, then a chevron for a folder or the size of a
// file. A click opens it here; it can be dragged out.
Item {
    id: row
    required property var files
    required property var entry
    readonly property bool hovering: hover.hovered
    // The list's keyboard walk: the focused row holds the focus and wears a ring.
    focus: ListView.view !== null && ListView.view.focusedID === row.entry.path
    implicitHeight: 24 + 10
    Accessible.role: Accessible.Button
    Accessible.name: row.entry.isDirectory ? row.entry.name : row.entry.name + ", " + row.entry.size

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
    FileDragSource { id: drag; objectName: "drag"; uri: row.entry.uri; area: area }
    MouseArea {
        id: area
        objectName: "rowArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: drag
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) menu.popup()
            else if (row.ListView.view && row.ListView.view.clickRow) row.ListView.view.clickRow(row.entry.path)
            else row.files.enter(row.entry.path)
        }
    }
    Image {
        objectName: "icon"
        x: 8; width: 24; height: 24
        sourceSize: Qt.size(24, 24)
        cache: false
        source: row.entry.icon
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        objectName: "name"
        x: 8 + 24 + 10
        width: row.width - x - 8 - 10 - trailing.width
        text: row.entry.name
        font: DaxelTheme.bodyFont; color: DaxelTheme.primaryText
        elide: Text.ElideMiddle
        anchors.verticalCenter: parent.verticalCenter
    }
    Item {
        id: trailing
        anchors.right: parent.right; anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: row.entry.isDirectory ? chevron.implicitWidth : size.implicitWidth
        height: 16
        Symbol {
            id: chevron
            objectName: "chevron"
            visible: row.entry.isDirectory
            name: "chevron.right"; size: 10
            color: DaxelTheme.tertiaryText
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: size
            objectName: "size"
            visible: !row.entry.isDirectory
            text: row.entry.size
            font: DaxelTheme.captionFont; color: DaxelTheme.tertiaryText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Menu {
        id: menu
        objectName: "entryMenu"
        PlainMenuItem { objectName: "menuOpenHere"; text: wording.forDisplay("Open here"); onTriggered: row.files.enter(row.entry.path) }
        PlainMenuItem {
            id: openInApp
            objectName: "menuOpenInApp"
            text: wording.forDisplay("Open in its app")
            onTriggered: row.files.openExternally(row.entry.path)
        }
        PlainMenuItem { objectName: "menuReveal"; text: wording.forDisplay("Show in Finder"); onTriggered: row.files.reveal(row.entry.path) }
        // A folder has no application of its own.
        Component.onCompleted: if (row.entry.isDirectory) menu.removeItem(openInApp)
    }
}
