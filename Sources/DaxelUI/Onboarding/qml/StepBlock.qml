import QtQuick

// One step of the tour under the panel: the arrow, the title, the sentence, the progress dots
// and the hint. Each step gets a block of its own, which comes and goes with a fade and an
// 8 pt offset.
Column {
    id: block
    property string title
    property string detail
    property string hint
    property var dots: []
    property real offsetY: 0
    property var entry: null
    spacing: 14
    transform: Translate { y: block.offsetY }

    ArrowUp {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 22
        height: 54
    }
    Text {
        objectName: "stepTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: block.title
        font.family: "DejaVu Serif"
        font.pixelSize: 40
        font.weight: Font.DemiBold
        color: "white"
        horizontalAlignment: Text.AlignHCenter
    }
    Text {
        objectName: "stepDetail"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, 520)
        text: block.detail
        font.pixelSize: 18
        color: Qt.rgba(1, 1, 1, 0.72)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: dotRow.width
        height: dotRow.height + 8
        Row {
            id: dotRow
            y: 8
            spacing: 7
            Repeater {
                model: block.dots
                Rectangle {
                    width: 6
                    height: 6
                    radius: 3
                    color: Qt.rgba(1, 1, 1, modelData)
                }
            }
        }
    }
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: stepHint.width
        height: stepHint.height + 6
        ReturnHint {
            id: stepHint
            y: 6
            text: block.hint
        }
    }
}
