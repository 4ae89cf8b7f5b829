import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// What it learned: the kind-of-writing picker, the highlight tiles and the note or the rules.
ColumnLayout {
    id: learned
    objectName: "voiceLearned"
    property QtObject model: null
    property var page: ({})
    readonly property var tiles: page.highlights || []
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        Text {
            text: wording.forDisplay("What it learned").toUpperCase()
            font: MainWindowStyle.cardTitle
            color: MainWindowStyle.secondaryText
        }
        Item { Layout.fillWidth: true }
        WritingPicker {
            id: kinds
            objectName: "voiceRegister"
            Layout.maximumWidth: 190
            Layout.preferredWidth: 190
            model: learned.page.registers || []
            textRole: "title"
            valueRole: "value"
            font: MainWindowStyle.body
            Accessible.name: wording.forDisplay("Kind of writing")
            currentIndex: {
                const all = learned.page.registers || []
                for (let i = 0; i < all.length; ++i) if (all[i].value === (learned.page.register || "")) return i
                return 0
            }
            onActivated: (index) => learned.model.setRegister(learned.page.registers[index].value)
        }
    }
    Text {
        objectName: "voiceNoKind"
        visible: learned.tiles.length === 0
        text: wording.forDisplay("No messages of this kind yet.")
        font: MainWindowStyle.secondary
        color: MainWindowStyle.secondaryText
    }
    GridLayout {
        id: grid
        objectName: "voiceHighlights"
        visible: learned.tiles.length > 0
        Layout.fillWidth: true
        columns: Math.max(1, Math.floor((learned.width + 10) / 150))
        columnSpacing: 10
        rowSpacing: 10
        Repeater {
            model: learned.tiles
            Rectangle {
                objectName: "voiceHighlight_" + index
                Layout.fillWidth: true
                Layout.minimumWidth: 140
                implicitHeight: tile.implicitHeight + 20
                radius: 8
                color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.05)
                ColumnLayout {
                    id: tile
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 2
                    Text { text: modelData.title; font: MainWindowStyle.secondary; color: MainWindowStyle.secondaryText }
                    Text {
                        text: modelData.value
                        font.pixelSize: MainWindowStyle.metric.pixelSize
                        font.weight: MainWindowStyle.metric.weight
                        font.letterSpacing: -0.4
                        color: MainWindowStyle.primary
                    }
                    Text { text: modelData.detail; font: MainWindowStyle.secondary; color: MainWindowStyle.tertiaryText }
                }
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.title + " " + modelData.value
            }
        }
    }
    Text {
        objectName: "voiceNotReliable"
        visible: learned.tiles.length > 0 && learned.page.reliable !== true
        Layout.fillWidth: true
        text: wording.forDisplay("A few more messages and it can state your habits as firm rules. Until then it follows your real messages directly.")
        font: MainWindowStyle.secondary
        color: MainWindowStyle.secondaryText
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        objectName: "voiceRules"
        visible: learned.tiles.length > 0 && learned.page.reliable === true
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 5
        Repeater {
            model: learned.page.rules || []
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text { text: "\u2022"; font: MainWindowStyle.body; color: MainWindowStyle.tertiaryText; Layout.alignment: Qt.AlignTop }
                Text {
                    Layout.fillWidth: true
                    text: modelData
                    textFormat: Text.PlainText
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
