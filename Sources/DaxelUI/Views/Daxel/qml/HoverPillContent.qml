import QtQuick
import QtQuick.Controls
import Daxel.Panel

// The pill under the pointer: the capture toggle ("On"/"Off") and the panel shortcut, to the
// left and right of the housing, or sharing the pill without one.
Item {
    id: root
    required property var pill
    readonly property real middle: pill.hasHousing ? pill.anchorWidth : 0
    readonly property real side: Math.max(0, (width - middle) / 2)
    // Sharing the pill, the toggle gives the shortcut the room its name needs ("Ctrl+Alt+Space"
    // is wider than half the pill), keeping its own words and margin; beside a housing each has
    // its side.
    readonly property real toggleWidth: pill.hasHousing ? side
        : Math.min(side, Math.max(toggleRow.implicitWidth + 16, width - hint.implicitWidth - 16))
    readonly property real hintX: pill.hasHousing ? side + middle : toggleWidth

    MouseArea {
        id: toggle
        objectName: "captureToggle"
        x: 0; width: root.toggleWidth; height: root.height
        onClicked: root.pill.toggleCapture()
        Accessible.role: Accessible.Button
        Accessible.name: root.pill.toggleTitle
        // No tool tip: in the pill's own small window it would lie over the toggle and take its
        // clicks. The title is the toggle's accessible name.
        Row {
            id: toggleRow
            anchors.centerIn: parent
            spacing: 5
            ActivityDot {
                objectName: "dot"
                visible: root.pill.busy
                color: DaxelTheme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            CaptureGlyph {
                objectName: "glyph"
                pill: root.pill
                visible: !root.pill.busy
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "onOff"
                text: wording.forDisplay(root.pill.isCapturing ? "On" : "Off")
                font: DaxelTheme.captionFont
                color: DaxelTheme.secondaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Text {
        id: hint
        objectName: "hint"
        x: root.hintX; width: root.width - root.hintX; height: root.height
        text: root.pill.hotKeyText
        font.family: DaxelTheme.captionFont.family
        font.pixelSize: DaxelTheme.captionFont.pixelSize > 0 ? DaxelTheme.captionFont.pixelSize : DaxelTheme.captionFont.pointSize
        font.weight: DaxelTheme.captionFont.weight
        font.letterSpacing: 0.2
        color: DaxelTheme.tertiaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
