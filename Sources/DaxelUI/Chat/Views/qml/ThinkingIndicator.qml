import QtQuick
import Daxel.Panel

// "Thinking…" while an answer has produced nothing yet, fading between full and 0.45 opacity,
// still under reduce motion.
Text {
    id: root
    property bool reduceMotion: DaxelMotion.reduceMotion
    objectName: "thinking"
    text: "Thinking\u2026"
    font: DaxelTheme.captionFont
    color: DaxelTheme.tertiaryText
    opacity: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: "Daxel is working"

    onReduceMotionChanged: if (reduceMotion) opacity = 1
    SequentialAnimation on opacity {
        running: !root.reduceMotion
        loops: Animation.Infinite
        NumberAnimation { to: 0.45; duration: 900; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 1; duration: 900; easing.type: Easing.InOutQuad }
    }
}
