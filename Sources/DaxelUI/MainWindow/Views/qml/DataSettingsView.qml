import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/Shared/qml"

// The Export & Delete pane: what the memory holds and where its file is, the export of every
// table into a folder the user chooses, and rebuilding or deleting behind a confirmation each.
SettingsPaneForm {
    id: pane
    objectName: "dataSettingsView"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    component ConfirmDialog: Dialog {
        id: dialog
        property string key
        property string message
        property string action
        property bool destructive: false
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 380
        modal: true
        visible: pane.state[key === "reset" ? "confirmReset" : "confirmWipe"] === true
        font: MainWindowStyle.body
        contentItem: Text {
            text: dialog.message
            wrapMode: Text.Wrap
            font: MainWindowStyle.body
            color: MainWindowStyle.primary
        }
        footer: DialogButtonBox {
            Button {
                objectName: "dialog.cancel." + dialog.key
                text: wording.forDisplay("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "dialog.confirm." + dialog.key
                text: dialog.action
                palette.buttonText: dialog.destructive ? "#ff3b30" : MainWindowStyle.primary
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: pane.model.confirm(key)
        onClosed: pane.model.ask(key, false)
    }

    SettingsCard {
        title: wording.forDisplay("Stored on this Mac")
        Text {
            objectName: "data.loading"
            visible: pane.state.loading === true
            text: wording.forDisplay("Loading…")
            font: MainWindowStyle.body
            color: MainWindowStyle.secondaryText
        }
        Repeater {
            model: pane.state.rows || []
            delegate: SettingsValueRow {
                required property var modelData
                objectName: "data.row." + modelData.label
                label: modelData.label
                value: modelData.value
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text { text: wording.forDisplay("Location"); font: MainWindowStyle.body; color: MainWindowStyle.primary; Layout.fillWidth: true }
            Button {
                objectName: "data.showInFinder"
                text: wording.forDisplay("Show in Finder")
                flat: true
                font: MainWindowStyle.body
                palette.buttonText: MainWindowStyle.accent
                onClicked: pane.model.revealDatabase()
            }
        }
        // Where the database is, when no file manager showed it, with its path to copy.
        PathNotice {
            objectName: "data.revealNotice"
            partName: "data.revealNotice"
            visible: (pane.state.unrevealed || "") !== ""
            Layout.fillWidth: true
            color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.06)
            text: pane.state.unrevealedText || ""
            path: pane.state.unrevealed || ""
            font: MainWindowStyle.secondary
            textColor: MainWindowStyle.secondaryText
            pathColor: MainWindowStyle.primary
            actionColor: MainWindowStyle.accent
            onCopy: pane.model.copyUnrevealedPath()
            onDismiss: pane.model.dismissUnrevealed()
        }
    }
    SettingsCard {
        footer: wording.forDisplay("Writes every table as JSON Lines into a folder you choose. API keys are never exported.")
        Button {
            objectName: "data.export"
            text: wording.forDisplay("Export Everything…")
            font: MainWindowStyle.body
            enabled: pane.state.working !== true
            onClicked: pane.model.exportEverything()
        }
    }
    SettingsCard {
        title: wording.forDisplay("Reset")
        footer: wording.forDisplay("Rebuilding keeps your captures and edits but discards extracted knowledge so it can be regenerated. Deleting everything removes all captures, memories, the data-flow log, stored API keys and settings from this Mac.")
        RowLayout {
            spacing: 8
            Button {
                objectName: "data.rebuild"
                text: wording.forDisplay("Rebuild Memories from Captures…")
                font: MainWindowStyle.body
                onClicked: pane.model.ask("reset", true)
            }
            Button {
                objectName: "data.deleteEverything"
                text: wording.forDisplay("Delete Everything…")
                font: MainWindowStyle.body
                palette.buttonText: "#ff3b30"
                onClicked: pane.model.ask("wipe", true)
            }
        }
    }
    Item { Layout.preferredHeight: 80 }

    ConfirmDialog {
        objectName: "data.resetDialog"
        key: "reset"
        title: wording.forDisplay("Rebuild memories?")
        message: wording.forDisplay("Extracted entities and memories you haven't edited are removed and re-extracted from your captures over time.")
        action: wording.forDisplay("Rebuild")
    }
    ConfirmDialog {
        objectName: "data.wipeDialog"
        key: "wipe"
        title: wording.forDisplay("Delete everything?")
        message: wording.forDisplay("This can't be undone. Capture stops, and onboarding runs again next time.")
        action: wording.forDisplay("Delete Everything")
        destructive: true
    }
}
