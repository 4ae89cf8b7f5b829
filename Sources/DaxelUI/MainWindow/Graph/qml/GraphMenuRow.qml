import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// One entry of the Graph toolbar's menus: a tick while `checked`, the title, and the whole row
// taking clicks; a section header when `header` is set.
Item {
    id: entry
    property string title
    property bool checked: false
    property bool checkable: true
    property bool header: false
    signal triggered()
    width: parent ? parent.width : 200
    implicitWidth: label.implicitWidth + 34
    height: header ? 22 : 24
    Accessible.role: header ? Accessible.Heading : (checkable ? Accessible.CheckBox : Accessible.MenuItem)
    Accessible.name: title
    Accessible.checkable: checkable && !header
    Accessible.checked: checked
    Accessible.onPressAction: if (!header) entry.triggered()

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        radius: 4
        visible: !entry.header && area.containsMouse
        color: MainWindowStyle.accent
    }
    Text {
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: entry.checked && !entry.header
        text: "\u2713"
        font.pixelSize: 12
        color: area.containsMouse ? "white" : MainWindowStyle.primary
    }
    Text {
        id: label
        x: entry.header ? 10 : 26
        anchors.verticalCenter: parent.verticalCenter
        text: entry.title
        font.pixelSize: entry.header ? 11 : 13
        font.weight: entry.header ? Font.DemiBold : Font.Normal
        color: entry.header ? MainWindowStyle.secondaryText : (area.containsMouse ? "white" : MainWindowStyle.primary)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: !entry.header
        hoverEnabled: true
        onClicked: entry.triggered()
    }
}
