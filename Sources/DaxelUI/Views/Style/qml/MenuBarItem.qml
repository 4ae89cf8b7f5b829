import QtQuick
import QtQuick.Controls.Fusion as FusionStyle
import "PressAction.js" as PressAction

// Fusion's menu bar title, with a screen reader's Press that clicks it.
FusionStyle.MenuBarItem {
    id: control

    function accessiblePressAction() { PressAction.click(control) }
    Accessible.onPressAction: control.accessiblePressAction()
}
