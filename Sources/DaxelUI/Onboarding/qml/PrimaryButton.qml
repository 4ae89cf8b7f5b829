import QtQuick
import QtQuick.Controls.Basic
import "qrc:/qt-project.org/imports/DaxelStyle/PressAction.js" as PressAction
import "Motion.js" as Motion
import "Theme.js" as Theme

// The main action of a panel: a filled capsule across the offered width, dimmed while disabled.
Button {
    id: button
    // Drawn in Qt's basic style, outside the application's: a screen reader's Press clicks it here.
    function accessiblePressAction() { PressAction.click(button) }
    Accessible.onPressAction: button.accessiblePressAction()
    topPadding: 11
    bottomPadding: 11
    scale: down ? 0.97 : 1.0
    Behavior on scale {
        NumberAnimation {
            duration: Motion.springDuration(0.2)
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Motion.springCurve
        }
    }

    contentItem: Text {
        text: button.text
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: button.palette.window
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        objectName: "capsule"
        radius: height / 2
        color: Theme.primary(button.palette, button.enabled ? 1.0 : 0.3)
    }
}
