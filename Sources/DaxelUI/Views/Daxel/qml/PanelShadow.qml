import QtQuick
import Daxel.Panel

// The open panel's shadow, painted without shader effects: rings of the shadow colour around the
// target, 8 pt below it, fading out over an 18 pt radius.
Item {
    id: shadow
    required property Item target
    property real cornerRadius: 22
    readonly property int rings: 9
    readonly property real radius: 18
    x: target.x; y: target.y + 8
    width: target.width; height: target.height
    Repeater {
        model: shadow.rings
        Rectangle {
            required property int index
            readonly property real spread: shadow.radius * (1 - index / shadow.rings)
            x: -spread; y: -spread
            width: shadow.width + 2 * spread; height: shadow.height + 2 * spread
            radius: shadow.cornerRadius + spread
            color: Qt.rgba(0, 0, 0, DaxelTheme.shadow.a / shadow.rings)
        }
    }
}
