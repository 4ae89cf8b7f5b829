import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// One entry of the About You page's small menus; a header when `header` is set. In a menu column
// the keys walk the entries, headers passed over, and the one they are on is highlighted as under
// the pointer.
Item {
    id: entry
    property string title
    property bool header: false
    property bool destructive: false
    // The entry of the current choice: the keys start on it.
    property bool checked: false
    signal triggered()
    readonly property bool choosable: !header
    readonly property bool keyed: parent !== null && parent.keysOn === entry
    readonly property bool highlighted: !header && (area.containsMouse || keyed)
    width: parent ? parent.width : 160
    height: 22
    Accessible.role: header ? Accessible.Heading : Accessible.MenuItem
    Accessible.name: title.trim()
    Accessible.focused: keyed
    Accessible.onPressAction: if (!header) entry.triggered()
    Rectangle {
        anchors.fill: parent
        radius: 4
        visible: entry.highlighted
        color: MainWindowStyle.accent
    }
    Text {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        text: entry.title
        font: MainWindowStyle.body
        color: entry.header ? MainWindowStyle.secondaryText
                            : (entry.highlighted ? "white" : (entry.destructive ? "#d70015" : MainWindowStyle.primary))
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: !entry.header
        hoverEnabled: true
        onClicked: entry.triggered()
    }
}
