import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// A selectable list row: the accent at 15 % when selected, the secondary colour at 10 % while
// the pointer is over it; the whole padded rectangle is the click target. In a KeyedList the row
// named `rowID` holds the keyboard's focus while the list's walk is on it, and wears a ring.
Item {
    id: row
    default property alias content: holder.data
    property string rowID: ""
    focus: rowID !== "" && ListView.view !== null && ListView.view.focusedID === rowID
    property bool selected: false
    property string accessibleName: ""
    property real padding: 8
    readonly property bool hovered: hover.hovered
    signal clicked()
    implicitHeight: holder.childrenRect.height + 2 * padding

    Rectangle {
        objectName: "rowFill"
        anchors.fill: parent
        radius: 6
        color: row.selected ? Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b, 0.15)
             : hover.hovered ? Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.1)
             : "transparent"
    }
    Rectangle {
        objectName: "rowRing"
        anchors.fill: parent
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: MainWindowStyle.accent
        visible: row.activeFocus
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: row.padding
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: row.clicked() }
    Accessible.role: Accessible.ListItem
    Accessible.name: row.accessibleName
    Accessible.selected: row.selected
    Accessible.onPressAction: row.clicked()
}
