import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// One entry of the About You page's small menus; a header when `header` is set.
Item {
    id: entry
    property string title
    property bool header: false
    property bool destructive: false
    signal triggered()
    width: parent ? parent.width : 160
    height: 22
    Accessible.role: header ? Accessible.Heading : Accessible.MenuItem
    Accessible.name: title.trim()
    Accessible.onPressAction: if (!header) entry.triggered()
    Rectangle {
        anchors.fill: parent
        radius: 4
        visible: !entry.header && area.containsMouse
        color: MainWindowStyle.accent
    }
    Text {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        text: entry.title
        font: MainWindowStyle.body
        color: entry.header ? MainWindowStyle.secondaryText
                            : (area.containsMouse ? "white" : (entry.destructive ? "#d70015" : MainWindowStyle.primary))
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: !entry.header
        hoverEnabled: true
        onClicked: entry.triggered()
    }
}
