import QtQuick
import Daxel.Panel

// A short message below the housing band: two lines at most, centred, inset 14 pt.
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
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
