import QtQuick
import QtQuick.Shapes

// The few symbols the setup window shows, 16 pt, centred in a frame 22 pt wide:
// "checkmark.circle.fill", "checkmark.shield" and "mic".
Item {
    id: icon
    property string symbol
    property color color: "black"
    readonly property bool filledCheck: symbol === "checkmark.circle.fill"
    implicitWidth: 22
    implicitHeight: 16

    Shape {
        width: 16
        height: 16
        anchors.centerIn: parent
        antialiasing: true

        ShapePath {
            fillColor: icon.filledCheck ? icon.color : "transparent"
            strokeColor: "transparent"
            PathSvg { path: icon.filledCheck ? "M8 0 A8 8 0 1 1 7.99 0 Z" : "" }
        }
        ShapePath {
            strokeColor: icon.filledCheck ? "white" : icon.color
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg {
                path: {
                    switch (icon.symbol) {
                    case "checkmark.circle.fill": return "M4.6 8.2 L7 10.6 L11.4 5.6"
                    case "checkmark.shield":
                        return "M8 1 L14 3.2 L14 7.6 C14 11.2 11.4 13.8 8 15 C4.6 13.8 2 11.2 2 7.6 L2 3.2 Z" +
                               " M5.2 8 L7.2 10 L10.8 6"
                    case "mic":
                        return "M6 3 C6 1.4 10 1.4 10 3 L10 8 C10 9.6 6 9.6 6 8 Z" +
                               " M3.6 7.6 C3.6 13 12.4 13 12.4 7.6 M8 12 L8 15 M5.6 15 L10.4 15"
                    }
                    return ""
                }
            }
        }
    }
}
