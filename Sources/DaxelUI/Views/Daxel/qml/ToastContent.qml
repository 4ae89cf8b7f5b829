import QtQuick
import Daxel.Panel

// A short message below the housing band, centred, inset 14 pt: set smaller until it fits whole
// (a start notice naming where to change a shortcut takes more than two lines of the body font).
Item {
    id: root
    required property var pill
    property string message: ""
    readonly property real band: pill.hasHousing ? pill.anchorHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: message

    Item { objectName: "housingBand"; width: root.width; height: root.band }
    Text {
        objectName: "message"
        x: 14; y: root.band
        width: root.width - 28; height: root.height - root.band
        text: root.message
        font: DaxelTheme.bodyFont
        color: DaxelTheme.primaryText
        wrapMode: Text.WordWrap
        fontSizeMode: Text.Fit
        minimumPointSize: 8
        minimumPixelSize: 10
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
