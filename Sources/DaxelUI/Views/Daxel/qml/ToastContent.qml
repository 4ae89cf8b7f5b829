import QtQuick
import Daxel.Panel

// A short message below the housing band: two lines at most, centred, inset 14 pt. A message two
// lines of the body font would cut (a start notice naming where to change a shortcut) is set
// smaller where that lets it show whole.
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
        font.family: DaxelTheme.bodyFont.family
        font.weight: DaxelTheme.bodyFont.weight
        font.pointSize: DaxelTheme.bodyFont.pointSize * (fitsSmaller.lineCount <= 2 && fitsAtBody.lineCount > 2 ? 0.75 : 1)
        color: DaxelTheme.primaryText
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    // The message laid out unseen at the body size and at the smaller one, to choose between them.
    component Measure: Text {
        visible: false
        width: root.width - 28
        text: root.message
        font.family: DaxelTheme.bodyFont.family
        font.weight: DaxelTheme.bodyFont.weight
        wrapMode: Text.WordWrap
    }
    Measure { id: fitsAtBody; font.pointSize: DaxelTheme.bodyFont.pointSize }
    Measure { id: fitsSmaller; font.pointSize: DaxelTheme.bodyFont.pointSize * 0.75 }
}
