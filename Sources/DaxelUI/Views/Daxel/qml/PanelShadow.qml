import QtQuick
import Daxel.Panel

// The open panel's shadow, painted without shader effects: rings of the shadow colour around the
// target, 8 pt below it, fading out over an 18 pt radius. Once the target is large enough the
// rings come as one stretched image, so a frame blends the shadow's pixels once rather than once
// per ring; below that size (the first frames of the expansion) they are drawn one by one.
Item {
    id: shadow
    required property Item target
    property real cornerRadius: 22
    readonly property int rings: 9
    readonly property real radius: 18
    readonly property int margin: Math.ceil(radius + cornerRadius) + 1
    readonly property bool patched: width + 2 * radius >= 2 * margin + 1 && height + 2 * radius >= 2 * margin + 1
    x: target.x; y: target.y + 8
    width: target.width; height: target.height
    BorderImage {
        objectName: "shadowPatch"
        visible: shadow.patched
        x: -shadow.radius; y: -shadow.radius
        width: shadow.width + 2 * shadow.radius; height: shadow.height + 2 * shadow.radius
        source: shadow.visible && shadow.patched
                ? "image://daxelPanel/shadow/" + shadow.cornerRadius + "/" + shadow.radius + "/" + shadow.rings + "/"
                  + DaxelTheme.shadow.a
                : ""
        border { left: shadow.margin; right: shadow.margin; top: shadow.margin; bottom: shadow.margin }
        horizontalTileMode: BorderImage.Stretch
        verticalTileMode: BorderImage.Stretch
        smooth: false
        cache: false
    }
    Repeater {
        model: shadow.patched ? 0 : shadow.rings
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
