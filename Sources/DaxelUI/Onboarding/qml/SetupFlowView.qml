import QtQuick
import "Motion.js" as Motion

// The setup window's content: the window background and, centred in it, the panel of the
// model's stage. Only a change of stage animates: the outgoing panel fades out sinking 6 pt,
// the incoming one fades in rising 6 pt into place.
Rectangle {
    id: root
    implicitWidth: 520
    implicitHeight: 600
    color: palette.window

    SystemPalette { id: palette }

    component StageSpring: NumberAnimation {
        duration: Motion.springDuration(0.4)
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Motion.springCurve
    }

    // 1 while the setup stage shows, 0 while the sign-in stage does; animated between.
    property real stageProgress: setup.setupStage ? 1 : 0
    Behavior on stageProgress { StageSpring {} }

    Item {
        id: column
        anchors.fill: parent
        anchors.topMargin: 32
        anchors.bottomMargin: 32

        SignInPanel {
            id: signIn
            objectName: "signInPanel"
            active: !setup.setupStage
            anchors.horizontalCenter: parent.horizontalCenter
            y: (column.height - height) / 2 + 6 * root.stageProgress
            opacity: 1 - root.stageProgress
            visible: opacity > 0
        }
        SetupPanel {
            id: permissions
            objectName: "setupPanel"
            active: setup.setupStage
            anchors.horizontalCenter: parent.horizontalCenter
            y: (column.height - height) / 2 + 6 * (1 - root.stageProgress)
            opacity: root.stageProgress
            visible: opacity > 0
        }
    }
}
