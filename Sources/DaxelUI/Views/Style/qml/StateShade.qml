import QtQuick

// The pointer's and the press's shade over a button's face: the button's text colour laid over
// it, so the face steps towards the text — darker in a light palette, lighter in a dark one, by
// the same visible amount in both. The face's own outline is left to show round it.
Rectangle {
    property Item control
    readonly property real strength: !control || !control.enabled ? 0
        : control.down ? 0.2
        : control.hovered ? 0.1
        : 0
    readonly property color ink: control ? control.palette.buttonText : "black"

    x: 1; y: 1
    width: parent.width - 2
    height: parent.height - 2
    radius: 2
    color: Qt.rgba(ink.r, ink.g, ink.b, strength)
    visible: strength > 0
}
