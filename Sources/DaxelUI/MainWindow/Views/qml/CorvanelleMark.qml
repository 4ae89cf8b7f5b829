import QtQuick
import "qrc:/DaxelUI/FieldAssist/qml" as FieldAssist

// The product mark, square and centred, hidden from accessibility: Rader Ivadev's mark in the
// style given ("idle", "working", …), turning while it works unless Reduce Motion is on. The logo
// takes the tint too, so it stays legible on a light window as on a dark one.
Item {
    id: mark
    property real size: 14
    property color tint: MainWindowStyle.primary
    property string style: "idle"
    property bool reduceMotion: false
    width: size
    height: size
    Accessible.ignored: true
    FieldAssist.CorvanelleMark {
        anchors.fill: parent
        style: mark.style
        tint: mark.tint
        logoInk: mark.tint
        reduceMotion: mark.reduceMotion
    }
}
