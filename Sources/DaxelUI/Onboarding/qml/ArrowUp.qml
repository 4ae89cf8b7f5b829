import QtQuick
import QtQuick.Shapes

// An arrow pointing up at the panel: a shaft and an open chevron.
Shape {
    id: arrow
    implicitWidth: 22
    implicitHeight: 54
    antialiasing: true
    ShapePath {
        strokeColor: Qt.rgba(1, 1, 1, 0.85)
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        miterLimit: 10
        PathSvg {
            path: {
                const w = arrow.width, h = arrow.height, mid = w / 2, head = 0.7 * w
                return "M" + mid + " " + h + " L" + mid + " 2" +
                       " M2 " + head + " L" + mid + " 2 L" + (w - 2) + " " + head
            }
        }
    }
}
