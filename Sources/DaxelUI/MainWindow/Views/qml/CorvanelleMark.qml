import QtQuick

// The product mark, square and centred, hidden from accessibility. Until the animated mark of
// Rader Ivadev's views exists it is drawn as a ring around a dot in the primary colour, with a
// notch so that its "working" style turns visibly; under Reduce Motion it stands still at 0.55.
Item {
    id: mark
    property real size: 14
    property color tint: MainWindowStyle.primary
    /// "idle" or "working".
    property string style: "idle"
    property bool reduceMotion: false
    readonly property bool turning: style === "working" && !reduceMotion
    opacity: style === "working" && reduceMotion ? 0.55 : 1.0
    RotationAnimator on rotation {
        running: mark.turning
        from: 0; to: 360; duration: 1200
        loops: Animation.Infinite
    }
    onTurningChanged: if (!turning) rotation = 0
    width: size
    height: size
    Accessible.ignored: true
    Rectangle {
        anchors.centerIn: parent
        width: mark.size
        height: mark.size
        radius: width / 2
        color: "transparent"
        border.width: Math.max(1, mark.size / 9)
        border.color: mark.tint
    }
    Rectangle {
        anchors.centerIn: parent
        width: mark.size * 0.36
        height: width
        radius: width / 2
        color: mark.tint
    }
    Rectangle {
        visible: mark.style === "working"
        x: (mark.size - width) / 2
        y: 0
        width: Math.max(1, mark.size / 6)
        height: Math.max(1, mark.size / 4)
        color: mark.tint
    }
}
