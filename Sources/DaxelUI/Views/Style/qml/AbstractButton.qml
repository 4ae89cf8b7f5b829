import QtQuick
import QtQuick.Controls.Basic as BasicStyle
import "PressAction.js" as PressAction

// The plain button the views draw themselves, with a screen reader's Press that clicks it.
BasicStyle.AbstractButton {
    id: control

    function accessiblePressAction() { PressAction.click(control) }
    Accessible.onPressAction: control.accessiblePressAction()
}
