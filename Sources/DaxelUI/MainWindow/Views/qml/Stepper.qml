import QtQuick
import QtQuick.Controls

// A stepper in plain digits whose arrows are drawn as text (the style's arrow images are left
// out, as in the window's other pickers), brighter under the pointer and in the accent when pressed.
// Beside a label that already shows the value (`showsValue: false`) it is its arrows alone, each
// the stepper's whole width, so the value is drawn once; a screen reader hears it from the stepper.
SpinBox {
    id: stepper
    property bool showsValue: true
    font: MainWindowStyle.body
    editable: false
    textFromValue: (v) => String(v)
    contentItem.visible: showsValue
    implicitWidth: showsValue ? Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                         contentItem.implicitWidth + 2 * padding
                                         + Math.max(up.implicitIndicatorWidth, down.implicitIndicatorWidth))
                              : implicitBackgroundWidth + leftInset + rightInset
    // A frame of its own round the digits and the arrows alike, the accent's ring while focused.
    background: Rectangle {
        implicitWidth: stepper.showsValue ? 80 : 28
        implicitHeight: 24
        radius: 3
        color: MainWindowStyle.controlBackground
        border.width: stepper.activeFocus ? 2 : 1
        border.color: stepper.activeFocus ? MainWindowStyle.accent : MainWindowStyle.separator
    }
    up.indicator: Text {
        x: stepper.showsValue ? stepper.width - width - 6 : 0
        y: 0
        width: stepper.showsValue ? implicitWidth : stepper.width
        height: stepper.height / 2
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "▴"
        color: stepper.up.pressed ? MainWindowStyle.accent : stepper.up.hovered ? MainWindowStyle.primary : MainWindowStyle.secondaryText
        Accessible.ignored: true
    }
    down.indicator: Text {
        x: stepper.showsValue ? stepper.width - width - 6 : 0
        y: stepper.height / 2
        width: stepper.showsValue ? implicitWidth : stepper.width
        height: stepper.height / 2
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: "▾"
        color: stepper.down.pressed ? MainWindowStyle.accent : stepper.down.hovered ? MainWindowStyle.primary : MainWindowStyle.secondaryText
        Accessible.ignored: true
    }
}
