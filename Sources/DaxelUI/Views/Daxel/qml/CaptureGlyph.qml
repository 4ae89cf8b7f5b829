import QtQuick
import Daxel.Panel

// The symbol of the capture status, in the warning colour while capture waits for permission.
Text {
    required property var pill
    text: pill.symbolGlyph
    font.family: DaxelTheme.bodyFont.family
    font.pixelSize: 10
    font.weight: Font.DemiBold
    color: pill.needsPermission ? DaxelTheme.warning : DaxelTheme.secondaryText
    Accessible.name: pill.captureTitle
}
