import QtQuick
import Daxel.Panel
import Daxel.FieldAssist

// Rader Ivadev's button: the mark and, on the side the model names, its chip, filling the
// button panel. It only draws: the host item under it takes the pointer and the accessibility.
Item {
    id: root
    required property FieldAssistOverlayModel model
    property real panelMargin: 2
    property bool reduceMotion: DaxelMotion.reduceMotion
    property bool increasedContrast: DaxelTheme.highContrast
    Accessible.ignored: true

    // The chip's words stay while it leaves.
    property string keptText: ""
    property string keptGlyph: ""
    function keepChip() {
        if (root.model.hasChip) {
            root.keptText = root.model.chipText
            root.keptGlyph = root.model.chipGlyph
        }
    }
    Component.onCompleted: keepChip()
    Connections {
        target: root.model
        function onDisplayedChipChanged() { root.keepChip() }
    }

    Item {
        id: body
        objectName: "body"
        anchors.fill: parent
        opacity: root.model.isShown ? 1 : 0
        scale: root.model.isShown || root.reduceMotion ? 1 : 0.92
        // The overlay's show and hide: the appear spring, or a short ease out under Reduce Motion.
        Behavior on opacity {
            enabled: root.model.animatesShown
            NumberAnimation {
                duration: root.reduceMotion ? FieldAssistStyle.reducedAppearDuration : FieldAssistStyle.appearDuration
                easing: root.reduceMotion ? FieldAssistStyle.reducedAppearEasing : FieldAssistStyle.appearEasing
            }
        }
        Behavior on scale {
            enabled: root.model.animatesShown && !root.reduceMotion
            NumberAnimation { duration: FieldAssistStyle.appearDuration; easing: FieldAssistStyle.appearEasing }
        }
        // The button grows out of its own side.
        transformOrigin: root.model.chipLeading ? Item.Right : Item.Left

        Item {
            anchors.fill: parent
            anchors.margins: root.panelMargin
            Row {
                id: row
                objectName: "row"
                spacing: 4
                height: parent.height
                // The mark keeps its place at the button's side of the panel.
                x: root.model.chipLeading ? parent.width - width : 0
                layoutDirection: root.model.chipLeading ? Qt.LeftToRight : Qt.RightToLeft

                Item {
                    id: chip
                    objectName: "chip"
                    width: root.model.chipWidth
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    visible: opacity > 0 && width > 0
                    opacity: root.model.hasChip ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation {
                            duration: root.reduceMotion ? FieldAssistStyle.reducedDuration : FieldAssistStyle.chipDuration
                            easing: root.reduceMotion ? FieldAssistStyle.reducedEasing : FieldAssistStyle.chipEasing
                        }
                    }
                    // Comes in from, and goes back to, the edge that faces the mark.
                    transform: Translate {
                        x: root.model.hasChip || root.reduceMotion ? 0 : (root.model.chipLeading ? chip.width / 2 : -chip.width / 2)
                        Behavior on x {
                            enabled: !root.reduceMotion
                            NumberAnimation { duration: FieldAssistStyle.chipDuration; easing: FieldAssistStyle.chipEasing }
                        }
                    }

                    Rectangle {
                        // The chip's shadow.
                        x: 0; y: 0.5
                        width: parent.width; height: parent.height
                        radius: height / 2
                        color: Qt.rgba(0, 0, 0, 0.22)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: FieldAssistStyle.fill
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, root.increasedContrast ? 0.7 : 0.42)
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 3
                        Text {
                            objectName: "chipSymbol"
                            visible: root.keptGlyph !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.keptGlyph
                            font: FieldAssistStyle.symbolFont
                            color: FieldAssistStyle.ink
                        }
                        Text {
                            objectName: "chipText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.keptText
                            font: FieldAssistStyle.chipFont
                            color: FieldAssistStyle.ink
                            wrapMode: Text.NoWrap
                            elide: Text.ElideNone
                        }
                    }
                }

                Item {
                    id: markFrame
                    objectName: "mark"
                    width: 18; height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    scale: root.model.isPressed ? 0.9 : (root.model.isHovered && !root.reduceMotion ? 1.04 : 1)
                    Behavior on scale {
                        enabled: !root.reduceMotion
                        NumberAnimation { duration: FieldAssistStyle.pressDuration; easing: FieldAssistStyle.pressEasing }
                    }
                    CorvanelleMark {
                        objectName: "corvanelleMark"
                        anchors.fill: parent
                        style: root.model.markStyle
                        tint: FieldAssistStyle.ink
                        reduceMotion: root.reduceMotion
                        shadowOpacity: root.model.isHovered ? 0.3 : 0.18
                    }
                }
            }
        }
    }
}
