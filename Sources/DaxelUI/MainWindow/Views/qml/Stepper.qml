import QtQuick
import QtQuick.Controls

// A stepper in plain digits whose arrows are drawn as text (the style's arrow images are left
// out, as in the window's other pickers), brighter under the pointer and in the accent when pressed.
SpinBox {
    id: stepper
    font: MainWindowStyle.body
    editable: false
    textFromValue: (v) => String(v)
    // A frame of its own round the digits and the arrows alike, the accent's ring while focused.
    background: Rectangle {
        implicitWidth: 80
        implicitHeight: 24
        radius: 3
        color: MainWindowStyle.controlBackground
        border.width: stepper.activeFocus ? 2 : 1
        border.color: stepper.activeFocus ? MainWindowStyle.accent : MainWindowStyle.separator
    }
    up.indicator: Text {
        x: stepper.width - width - 6
        y: 0
        height: stepper.height / 2
        verticalAlignment: Text.AlignVCenter
        text: "▴"
        color: stepper.up.pressed ? MainWindowStyle.accent : stepper.up.hovered ? MainWindowStyle.primary : MainWindowStyle.secondaryText
        Accessible.ignored: true
    }
    down.indicator: Text {
        x: stepper.width - width - 6
        y: stepper.height / 2
        height: stepper.height / 2
        verticalAlignment: Text.AlignVCenter
        text: "▾"
        color: stepper.down.pressed ? MainWindowStyle.accent : stepper.down.hovered ? MainWindowStyle.primary : MainWindowStyle.secondaryText
        Accessible.ignored: true
    }
}
