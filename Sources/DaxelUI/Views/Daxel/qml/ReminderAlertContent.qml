import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// A due reminder below the housing band: its heading and the count waiting behind it, its title,
// and Done, Snooze and Dismiss, each named on the accessibility bus. Without an alerted reminder
// only the band shows.
Item {
    id: root
    required property var pill
    required property var reminder
    readonly property real band: pill.hasHousing ? pill.anchorHeight : 0

    // A capsule button: dark on a nearly white capsule when prominent, else secondary on a faint one.
    component PillButton: AbstractButton {
        id: button
        property string symbol: ""
        property bool prominent: false
        padding: 0
        leftPadding: 10; rightPadding: 10; topPadding: 4; bottomPadding: 4
        Accessible.name: text
        background: Rectangle {
            radius: height / 2
            color: "white"
            opacity: button.prominent ? 0.92 : 0.1
        }
        contentItem: Row {
            spacing: 4
            Symbol {
                visible: button.symbol.length > 0
                name: button.symbol
                size: DaxelTheme.captionFont.pointSize
                color: button.prominent ? "black" : DaxelTheme.secondaryText
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: button.text
                font: DaxelTheme.captionFont
                color: button.prominent ? "black" : DaxelTheme.secondaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Item { objectName: "housingBand"; width: root.width; height: root.band }

    ColumnLayout {
        id: alert
        objectName: "alert"
        visible: root.reminder.hasActive
        x: 14; y: root.band + 10
        width: root.width - 28
        spacing: 8
        Accessible.role: Accessible.Grouping

        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            Symbol {
                objectName: "bell"
                name: "bell.fill"; size: 10; weight: Font.DemiBold
                color: DaxelTheme.accent
            }
            Text {
                objectName: "heading"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.reminder.heading
                font.family: DaxelTheme.captionFont.family
                font.pointSize: DaxelTheme.captionFont.pointSize
                font.weight: DaxelTheme.captionFont.weight
                font.letterSpacing: 0.2
                color: DaxelTheme.tertiaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                objectName: "more"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: root.reminder.waitingCount > 0
                text: "+" + root.reminder.waitingCount + wording.forDisplay(" more")
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
            }
        }
        Text {
            objectName: "title"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: root.reminder.title
            font: DaxelTheme.bodyFont
            color: DaxelTheme.primaryText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            PillButton {
                objectName: "done"
                text: wording.forDisplay("Done")
                symbol: "checkmark"
                prominent: true
                onClicked: root.reminder.done()
            }
            PillButton {
                id: snoozeButton
                objectName: "snooze"
                text: wording.forDisplay("Snooze")
                onClicked: snoozeMenu.popup(snoozeButton, 0, snoozeButton.height)
                Menu {
                    id: snoozeMenu
                    objectName: "snoozeMenu"
                    PlainMenuItem { text: root.reminder.snoozeTitles[0]; onTriggered: root.reminder.snooze(0) }
                    PlainMenuItem { text: root.reminder.snoozeTitles[1]; onTriggered: root.reminder.snooze(1) }
                    PlainMenuItem { text: root.reminder.snoozeTitles[2]; onTriggered: root.reminder.snooze(2) }
                }
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "dismiss"
                implicitWidth: 24; implicitHeight: 24
                Accessible.name: wording.forDisplay("Dismiss")
                ToolTip.visible: hovered
                ToolTip.text: wording.forDisplay("Dismiss")
                contentItem: Item {
                    Symbol {
                        anchors.centerIn: parent
                        name: "xmark"; size: 9; weight: Font.DemiBold
                        color: DaxelTheme.tertiaryText
                    }
                }
                background: Rectangle { color: "transparent" }
                onClicked: root.reminder.dismiss()
            }
        }
    }
}
