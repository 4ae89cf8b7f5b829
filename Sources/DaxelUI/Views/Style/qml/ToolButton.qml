import QtQuick
import QtQuick.Controls.Fusion as FusionStyle
import QtQuick.Controls.Fusion.impl
import "PressAction.js" as PressAction

// Fusion's tool button with hover and press shades that read in the dark palette as in the light one,
// and a screen reader's Press that clicks it.
FusionStyle.ToolButton {
    id: control

    function accessiblePressAction() { PressAction.click(control) }
    Accessible.onPressAction: control.accessiblePressAction()

    background: ButtonPanel {
        implicitWidth: 20
        implicitHeight: 20

        control: control
        visible: control.down || control.checked || control.highlighted || control.visualFocus
            || (enabled && control.hovered)

        StateShade { control: control }
    }
}
