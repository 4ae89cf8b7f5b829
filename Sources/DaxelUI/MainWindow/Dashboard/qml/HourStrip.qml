import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// One bar per hour of today, as high as its share of the busiest hour (at least 3); the caption
// names the hour under the pointer, or the strip.
Column {
    id: strip
    property var bars: []
    property string title: ""
    property int hovered: -1
    readonly property string caption: hovered >= 0 && hovered < bars.length ? bars[hovered].caption : title
    width: parent ? parent.width : implicitWidth
    spacing: 4

    Item {
        width: parent.width
        height: 28
        Row {
            anchors.bottom: parent.bottom
            spacing: 5
            Repeater {
                model: strip.bars
                Item {
                    objectName: "hourBar_" + index
                    width: 11
                    height: 28
                    Rectangle {
                        objectName: "hourBarFill"
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 5
                        height: modelData.height
                        radius: 1.5
                        color: Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b,
                                       strip.hovered === index ? 1.0 : (modelData.hasCaptures ? 0.6 : 0.14))
                    }
                    HoverHandler {
                        onHoveredChanged: {
                            if (hovered) strip.hovered = index
                            else if (strip.hovered === index) strip.hovered = -1
                        }
                    }
                }
            }
        }
    }
    Text {
        objectName: "hourCaption"
        text: strip.caption
        textFormat: Text.PlainText
        font: MainWindowStyle.secondary
        color: MainWindowStyle.tertiaryText
    }
}
