import QtQuick
import QtQuick.Controls.Fusion as FusionStyle
import QtQuick.Controls.Fusion.impl

// Fusion's combo box with hover and press shades that read in the dark palette as in the light one.
FusionStyle.ComboBox {
    id: control

    background: ButtonPanel {
        implicitWidth: 120
        implicitHeight: 24

        control: control
        visible: !control.flat || control.down
        highlighted: control.visualFocus || control.contentItem.activeFocus

        StateShade { control: control; visible: strength > 0 && !control.editable }
    }
}
