import QtQuick
import QtQuick.Controls.Fusion as FusionStyle
import QtQuick.Controls.Fusion.impl
import "PressAction.js" as PressAction

// Fusion's button with hover and press shades that read in the dark palette as in the light one,
// and a screen reader's Press that clicks it.
FusionStyle.Button {
    id: control

    function accessiblePressAction() { PressAction.click(control) }
    Accessible.onPressAction: control.accessiblePressAction()

    background: ButtonPanel {
        implicitWidth: 80
        implicitHeight: 24

        control: control
        visible: !control.flat || control.down || control.checked || control.highlighted || control.visualFocus
            || (enabled && control.hovered)

        StateShade { control: control }
    }
}
