import QtQuick
import QtQuick.Controls.Fusion as FusionStyle
import QtQuick.Controls.Fusion.impl

// Fusion's text field with an outline that stands apart from the field in either palette, firmer
// under the pointer, and the highlight's ring while it has the keyboard.
FusionStyle.TextField {
    id: control

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 24

        // The style's outline where it shows against the field (a light palette); otherwise the
        // text colour a third of the way over the field's.
        readonly property color outline: Math.abs(FusionStyle.Fusion.outline(control.palette).hslLightness
                                                  - control.palette.base.hslLightness) > 0.2
            ? FusionStyle.Fusion.outline(control.palette)
            : Qt.tint(control.palette.base, Qt.rgba(control.palette.text.r, control.palette.text.g,
                                                    control.palette.text.b, 0.33))

        radius: 2
        color: control.palette.base
        border.color: control.activeFocus ? FusionStyle.Fusion.highlightedOutline(control.palette)
            : control.enabled && control.hovered ? Qt.tint(outline, Qt.rgba(control.palette.text.r,
                  control.palette.text.g, control.palette.text.b, 0.45))
            : outline

        Rectangle {
            x: 1; y: 1
            width: parent.width - 2
            height: parent.height - 2
            color: "transparent"
            border.color: Qt.rgba(control.palette.highlight.r, control.palette.highlight.g,
                                  control.palette.highlight.b, 0.5)
            visible: control.activeFocus
            radius: 1.7
        }

        Rectangle {
            x: 2; y: 1
            width: parent.width - 4
            height: 1
            color: FusionStyle.Fusion.topShadow
        }
    }
}
