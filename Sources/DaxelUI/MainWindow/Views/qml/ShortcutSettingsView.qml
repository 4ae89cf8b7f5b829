import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Shortcuts pane: the three global chords, each with its recorder, and the keys the panel
// handles itself. The chords shown are the stored ones; every change goes to the settings model.
SettingsPaneForm {
    id: pane
    objectName: "shortcutSettingsView"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    // A chord another application holds is marked under its row with the notice it was refused with.
    component ChordRow: ColumnLayout {
        id: chordRow
        property int row
        readonly property var entry: (pane.state.rows || [])[row] || ({})
        readonly property string refused: entry.refused || ""
        Layout.fillWidth: true
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: chordRow.entry.label || ""
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
                Layout.fillWidth: true
            }
            ShortcutRecorder {
                objectName: "shortcutRow." + chordRow.row
                name: chordRow.entry.label || ""
                hasShortcut: chordRow.entry.hasShortcut === true
                keyCode: chordRow.entry.keyCode || 0
                modifiers: chordRow.entry.modifiers || 0
                allowsClearing: chordRow.entry.allowsClearing === true
                onChanged: (has, code, mask) => has ? pane.model.record(chordRow.row, code, mask) : pane.model.clear(chordRow.row)
            }
        }
        Text {
            objectName: "shortcutRefused." + chordRow.row
            visible: chordRow.refused.length > 0
            text: "\u26A0 " + chordRow.refused
            font: MainWindowStyle.secondary
            color: MainWindowStyle.primary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: chordRow.refused
        }
    }

    SettingsCard {
        footer: wording.forDisplay("Click a shortcut, then press the new keys. Shortcuts must include Ctrl, Alt or Super. If a shortcut doesn't open Daxel, another app may use it too; macOS doesn't tell apps about each other's shortcuts.")
        // Fixed rows, so a stored change redraws a row instead of making it anew.
        ChordRow { row: 0 }
        ChordRow { row: 1 }
        ChordRow { row: 2 }
    }
    SettingsCard {
        title: wording.forDisplay("In the Daxel panel")
        Layout.bottomMargin: 80
        Repeater {
            model: pane.state.panelKeys || []
            delegate: SettingsValueRow {
                required property var modelData
                label: modelData.meaning
                value: modelData.keys
                monospaced: true
            }
        }
    }
}
