import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// Four switches: capture, writing in the user's voice, dictation and Rader Ivadev. Each shows
// the current state and asks the model for a change; the state it then publishes is shown.
CardSurface {
    id: card
    property QtObject model: null
    property var quick: ({})

    component SwitchRow: RowLayout {
        id: row
        property string title
        property string detail
        property bool on: false
        signal flipped(bool value)
        width: parent.width
        spacing: 8
        Column {
            Layout.fillWidth: true
            Layout.topMargin: 5
            Layout.bottomMargin: 5
            spacing: 1
            Text {
                text: row.title
                font.pixelSize: MainWindowStyle.body.pixelSize
                font.weight: Font.Medium
                color: MainWindowStyle.primary
            }
            Text {
                text: row.detail
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }
        }
        DaxelSwitch {
            id: control
            objectName: row.objectName + "Switch"
            checked: row.on
            onToggled: {
                const value = checked
                // The switch shows what the model publishes, never its own guess.
                checked = Qt.binding(() => row.on)
                row.flipped(value)
            }
            Accessible.name: row.title
        }
    }

    Column {
        width: parent.width
        spacing: 4
        CardHeader { title: "Quick controls"; symbol: Symbols.glyph("switch.2") }
        SwitchRow {
            objectName: "quickCapture"
            title: "Capture"
            detail: "Learn from what's on your screen."
            on: card.quick.capture === true
            onFlipped: card.model.toggleCapture()
        }
        SwitchRow {
            objectName: "quickVoice"
            title: "Write in my voice"
            detail: "Drafts and fills sound like you."
            on: card.quick.voice === true
            onFlipped: (value) => card.model.setWritesInMyVoice(value)
        }
        SwitchRow {
            objectName: "quickDictation"
            title: "Voice dictation"
            detail: card.quick.dictationDetail || ""
            on: card.quick.dictation === true
            onFlipped: (value) => card.model.setDictation(value)
        }
        SwitchRow {
            objectName: "quickFieldAssist"
            title: "Rader Ivadev"
            detail: "The logo beside the box you're writing in."
            on: card.quick.fieldAssist === true
            onFlipped: (value) => card.model.setFieldAssist(value)
        }
    }
}
