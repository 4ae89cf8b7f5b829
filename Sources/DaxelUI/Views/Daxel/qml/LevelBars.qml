import QtQuick
import Daxel.Panel

// Five accent capsules that follow the microphone level, in a fixed 24 × 20 frame.
Item {
    id: bars
    property var heights: [4, 4, 4, 4, 4]
    width: 24; height: 20
    Row {
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: 5
            Rectangle {
                objectName: "bar" + index
                width: 2.5; radius: 1.25
                height: bars.heights[index]
                anchors.verticalCenter: parent.verticalCenter
                color: DaxelTheme.accent
                Behavior on height { NumberAnimation { duration: 80; easing.type: Easing.OutQuad } }
            }
        }
    }
}
