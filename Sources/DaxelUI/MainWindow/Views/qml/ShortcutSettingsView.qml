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

    SettingsCard {
        footer: wording.forDisplay("Click a shortcut, then press the new keys. Shortcuts must include Ctrl, Alt or Super. If a shortcut doesn't open Daxel, another app may use it too; macOS doesn't tell apps about each other's shortcuts.")
        Repeater {
            model: pane.state.rows || []
            delegate: RowLayout {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Text {
                    text: modelData.label
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                    Layout.fillWidth: true
                }
                ShortcutRecorder {
                    objectName: "shortcutRow." + index
                    name: modelData.label
                    hasShortcut: modelData.hasShortcut
                    keyCode: modelData.keyCode
                    modifiers: modelData.modifiers
                    allowsClearing: modelData.allowsClearing
                    onChanged: (has, code, mask) => has ? pane.model.record(index, code, mask) : pane.model.clear(index)
                }
            }
        }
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
