import QtQuick

// The product mark, square and centred, hidden from accessibility. Until the animated mark of
// Rader Ivadev's views exists it is drawn as a ring around a dot in the primary colour.
Item {
    id: mark
    property real size: 14
    property color tint: MainWindowStyle.primary
    width: size
    height: size
    Accessible.ignored: true
    Rectangle {
        anchors.centerIn: parent
        width: mark.size
        height: mark.size
        radius: width / 2
        color: "transparent"
        border.width: Math.max(1, mark.size / 9)
        border.color: mark.tint
    }
    Rectangle {
        anchors.centerIn: parent
        width: mark.size * 0.36
        height: width
        radius: width / 2
        color: mark.tint
    }
}
