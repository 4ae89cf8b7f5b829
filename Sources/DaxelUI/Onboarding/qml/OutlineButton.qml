import QtQuick
import QtQuick.Controls.Basic
import "qrc:/qt-project.org/imports/DaxelStyle/PressAction.js" as PressAction
import "Motion.js" as Motion
import "Theme.js" as Theme

// A secondary action: an outlined capsule across the offered width, lightly filled while held.
Button {
    id: button
    // Drawn in Qt's basic style, outside the application's: a screen reader's Press clicks it here.
    function accessiblePressAction() { PressAction.click(button) }
    Accessible.onPressAction: button.accessiblePressAction()
    topPadding: 10
    bottomPadding: 10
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
        font.weight: Font.Medium
        color: button.palette.windowText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: Theme.primary(button.palette, button.down ? 0.06 : 0)
        border.width: 1
        border.color: Theme.primary(button.palette, 0.18)
    }
}
