import QtQuick
import Daxel.Panel

// A short message below the housing band: two lines at most, centred, inset 14 pt. A message the
// body font would cut (more than two lines, or two lines in a pill too low for them, as a start
// notice in the plain pill) is set smaller where that lets it show whole.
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
        font.pointSize: DaxelTheme.bodyFont.pointSize * (fitsSmaller.whole && !fitsAtBody.whole ? 0.75 : 1)
        color: DaxelTheme.primaryText
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    // The message laid out unseen at the body size and at the smaller one, to choose between them:
    // whole when its two lines at most also fit the height below the band (a plain pill is only
    // 40 pt high, too low for two lines of the body font).
    component Measure: Text {
        readonly property bool whole: lineCount <= 2 && contentHeight <= root.height - root.band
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
