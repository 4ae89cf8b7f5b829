import QtQuick
import QtQuick.Controls.Fusion as FusionStyle
import "PressAction.js" as PressAction

// Fusion's tab button, with a screen reader's Press that clicks it.
FusionStyle.TabButton {
    id: control

    function accessiblePressAction() { PressAction.click(control) }
    Accessible.onPressAction: control.accessiblePressAction()
}
