import QtQuick
import QtQuick.Controls.Fusion as FusionStyle
import QtQuick.Controls.Fusion.impl

// Fusion's button with hover and press shades that read in the dark palette as in the light one.
FusionStyle.Button {
    id: control

    background: ButtonPanel {
        implicitWidth: 80
        implicitHeight: 24

        control: control
        visible: !control.flat || control.down || control.checked || control.highlighted || control.visualFocus
            || (enabled && control.hovered)

        StateShade { control: control }
    }
}
