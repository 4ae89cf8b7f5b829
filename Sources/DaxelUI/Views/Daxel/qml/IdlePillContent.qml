import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/MainWindow/qml"

// The resting pill: the mark in the left ear beside the housing and, when asked, the capture
// symbol in the right ear; without a housing the mark alone in the middle.
Item {
    id: root
    required property var pill
    property bool showsEars: false
    implicitHeight: pill.anchorHeight

    component Mark: Item {
        width: 14; height: 14
        opacity: root.pill.isCapturing ? 1.0 : 0.45
        CorvanelleMark {
            objectName: "mark"
            anchors.centerIn: parent
            size: 14
            tint: "white"
            style: root.pill.busy ? "working" : "idle"
            reduceMotion: DaxelMotion.reduceMotion
        }
    }

    Row {
        visible: root.pill.hasHousing
        height: root.pill.anchorHeight
        anchors.horizontalCenter: parent.horizontalCenter
        Item {
            objectName: "leftEar"
            width: 26; height: parent.height
            Mark { objectName: "leftMark"; anchors.centerIn: parent }
        }
        Item {
            objectName: "housingSpacer"
            width: Math.max(root.pill.anchorWidth, root.width - 52); height: parent.height
        }
        Item {
            objectName: "rightEar"
            width: 26; height: parent.height
            CaptureGlyph {
                objectName: "earGlyph"
                pill: root.pill
                anchors.centerIn: parent
                visible: root.showsEars && !root.pill.isCapturing
            }
        }
    }
    Mark {
        objectName: "soleMark"
        visible: !root.pill.hasHousing
        anchors.centerIn: parent
    }
}
