import QtQuick
import QtQuick.Window
import Daxel.Panel

// "Thinking…" while an answer has produced nothing yet, fading between full and 0.45 opacity
// while it is seen (shown, in a window on screen), still under reduce motion.
Text {
    id: root
    property bool reduceMotion: DaxelMotion.reduceMotion
    // Seen: shown itself and in a window on screen. The fade runs only then, so a turn that
    // stopped thinking, or a window that went, costs nothing.
    readonly property bool seen: visible && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized
    objectName: "thinking"
    text: "Thinking\u2026"
    font: DaxelTheme.captionFont
    color: DaxelTheme.tertiaryText
    opacity: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: "Daxel is working"

    onReduceMotionChanged: if (reduceMotion) opacity = 1
    onSeenChanged: if (!seen) opacity = 1
    SequentialAnimation on opacity {
        objectName: "thinkingFade"
        running: !root.reduceMotion && root.seen
        loops: Animation.Infinite
        NumberAnimation { to: 0.45; duration: 900; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 1; duration: 900; easing.type: Easing.InOutQuad }
    }
}
