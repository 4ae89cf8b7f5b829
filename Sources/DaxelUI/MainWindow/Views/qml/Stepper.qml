import QtQuick
import QtQuick.Controls

// A stepper in plain digits whose arrows are drawn as text (the style's arrow images are left
// out, as in the window's other pickers).
SpinBox {
    id: stepper
    font: MainWindowStyle.body
    editable: false
    textFromValue: (v) => String(v)
    up.indicator: Text {
        x: stepper.width - width - 6
        y: 0
        height: stepper.height / 2
        verticalAlignment: Text.AlignVCenter
        text: "▴"
        color: stepper.up.pressed ? MainWindowStyle.primary : MainWindowStyle.secondaryText
        Accessible.ignored: true
    }
    down.indicator: Text {
        x: stepper.width - width - 6
        y: stepper.height / 2
        height: stepper.height / 2
        verticalAlignment: Text.AlignVCenter
        text: "▾"
        color: stepper.down.pressed ? MainWindowStyle.primary : MainWindowStyle.secondaryText
        Accessible.ignored: true
    }
}
