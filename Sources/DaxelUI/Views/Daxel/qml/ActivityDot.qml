import QtQuick
import QtQuick.Window
import Daxel.Panel

// A 6 pt dot that pulses between 0.95 and 0.35 every 1.1 s while seen (shown, in a window on
// screen), or stands at 0.9 under Reduce Motion.
Rectangle {
    id: dot
    property bool dim: false
    width: 6; height: 6; radius: 3
    opacity: DaxelMotion.reduceMotion ? 0.9 : (dim ? 0.35 : 0.95)
    Accessible.role: Accessible.Indicator
    Accessible.name: wording.forDisplay("Working")
    Behavior on opacity {
        enabled: !DaxelMotion.reduceMotion
        NumberAnimation { duration: 1100; easing.type: Easing.InOutQuad }
    }
    // Each flip of `dim` is eased over 1.1 s; flipping it again when the ease ends makes the pulse.
    Timer {
        interval: 1100; repeat: true
        running: !DaxelMotion.reduceMotion && dot.visible && dot.Window.visibility !== Window.Hidden
                 && dot.Window.visibility !== Window.Minimized
        triggeredOnStart: true
        onTriggered: dot.dim = !dot.dim
    }
}
