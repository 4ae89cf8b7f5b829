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

    component ChordRow: RowLayout {
        id: chordRow
        property int row
        readonly property var entry: (pane.state.rows || [])[row] || ({})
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
    // Under a row whose chord another application holds: the notice it was refused with. The
    // wrapped text sits in an item of its own, whose height follows the text's at the width it is
    // given: as a layout's own child the text kept the height it wrapped to before the layout
    // widened it, and the rows below it slid over the card's footer.
    component RefusedLine: Item {
        id: refusedLine
        property int row
        readonly property string notice: ((pane.state.rows || [])[row] || ({})).refused || ""
        objectName: "shortcutRefused." + row
        visible: notice.length > 0
        readonly property alias text: refusedText.text
        implicitHeight: refusedText.implicitHeight
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: notice
        Text {
            id: refusedText
            width: parent.width
            text: "\u26A0 " + refusedLine.notice
            font: MainWindowStyle.secondary
            color: MainWindowStyle.primary
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }

    SettingsCard {
        objectName: "shortcutChords"
        footer: wording.forDisplay("Click a shortcut, then press the new keys. Shortcuts must include Ctrl, Alt or Super. If a shortcut doesn't open Daxel, another app may use it too; macOS doesn't tell apps about each other's shortcuts.")
        // Fixed rows, so a stored change redraws a row instead of making it anew.
        ChordRow { row: 0 }
        RefusedLine { row: 0 }
        ChordRow { row: 1 }
        RefusedLine { row: 1 }
        ChordRow { row: 2 }
        RefusedLine { row: 2 }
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
