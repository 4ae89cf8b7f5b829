import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/MainWindow/qml"
import "qrc:/DaxelUI/Shared/qml"

// The dictation pill below the housing band: the mark, then what the phase shows.
Item {
    id: root
    required property var pill
    required property var dictation
    readonly property real band: pill.hasHousing ? pill.anchorHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: wording.forDisplay("Dictation")

    Row {
        x: 14; y: root.band
        width: root.width - 28; height: root.height - root.band
        spacing: 10
        CorvanelleMark {
            objectName: "mark"
            size: 16; tint: "white"
            anchors.verticalCenter: parent.verticalCenter
            style: root.dictation.phase === "listening" || root.dictation.phase === "transcribing" ? "working" : "idle"
            reduceMotion: DaxelMotion.reduceMotion
        }
        Text {
            objectName: "status"
            visible: root.dictation.phase === "preparing" || root.dictation.phase === "transcribing"
            text: wording.forDisplay(root.dictation.phase === "preparing" ? "Getting ready…" : "Writing it down…")
            font: DaxelTheme.bodyFont; color: DaxelTheme.secondaryText
            anchors.verticalCenter: parent.verticalCenter
        }
        LevelBars {
            objectName: "bars"
            visible: root.dictation.phase === "listening"
            heights: root.dictation.barHeights
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "live"
            visible: root.dictation.phase === "listening"
            width: parent.width - 16 - 24 - 20
            text: root.dictation.hasLiveText ? root.dictation.liveText : wording.forDisplay("Listening…")
            font: DaxelTheme.bodyFont
            color: root.dictation.hasLiveText ? DaxelTheme.primaryText : DaxelTheme.secondaryText
            elide: Text.ElideLeft
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            objectName: "checkmark"
            visible: root.dictation.phase === "inserted"
            name: "checkmark"; size: 11; weight: Font.DemiBold; color: DaxelTheme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "done"
            visible: root.dictation.phase === "inserted"
            text: wording.forDisplay("Done")
            font: DaxelTheme.bodyFont; color: DaxelTheme.primaryText
            anchors.verticalCenter: parent.verticalCenter
        }
        Symbol {
            objectName: "warningSymbol"
            visible: root.dictation.phase === "failed"
            name: "exclamationmark.circle"; size: 12; color: DaxelTheme.warning
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "failure"
            visible: root.dictation.phase === "failed"
            width: parent.width - 16 - 10 - 20
            text: root.dictation.failure
            font: DaxelTheme.captionFont; color: DaxelTheme.secondaryText
            wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
