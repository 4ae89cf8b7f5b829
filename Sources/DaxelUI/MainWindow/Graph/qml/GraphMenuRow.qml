import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// One entry of the Graph toolbar's menus: a tick while `checked`, the title, and the whole row
// taking clicks; a section header when `header` is set. In a menu column the keys walk its
// entries, headers passed over, and the one they are on is highlighted as under the pointer.
Item {
    id: entry
    property string title
    property bool checked: false
    property bool checkable: true
    property bool header: false
    signal triggered()
    readonly property bool choosable: !header
    readonly property bool keyed: parent !== null && parent.keysOn === entry
    readonly property bool highlighted: !header && (area.containsMouse || keyed)
    width: parent ? parent.width : 200
    implicitWidth: label.implicitWidth + 34
    height: header ? 22 : 24
    Accessible.role: header ? Accessible.Heading : (checkable ? Accessible.CheckBox : Accessible.MenuItem)
    Accessible.name: title
    Accessible.checkable: checkable && !header
    Accessible.checked: checked
    Accessible.focused: keyed
    Accessible.onPressAction: if (!header) entry.triggered()

    Rectangle {
        objectName: "menuRowHighlight"
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        radius: 4
        visible: entry.highlighted
        color: MainWindowStyle.accent
    }
    Text {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: entry.checked && !entry.header
        text: "\u2713"
        font.pixelSize: 12
        color: entry.highlighted ? "white" : MainWindowStyle.primary
    }
    Text {
        id: label
        x: entry.header ? 10 : 26
        anchors.verticalCenter: parent.verticalCenter
        text: entry.title
        font.pixelSize: entry.header ? 11 : 13
        font.weight: entry.header ? Font.DemiBold : Font.Normal
        color: entry.header ? MainWindowStyle.secondaryText : (entry.highlighted ? "white" : MainWindowStyle.primary)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: !entry.header
        hoverEnabled: true
        onClicked: entry.triggered()
    }
}
