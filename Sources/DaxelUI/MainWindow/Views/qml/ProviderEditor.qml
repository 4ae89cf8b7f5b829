import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The selected provider's settings: its name, address, Anthropic options, key, the five model
// identifiers and the enabled switch, with save, test and remove. The draft lives in the
// section's model until "Save Changes" or "Test Connection".
CardSurface {
    id: editorCard
    objectName: "providerEditor"
    property QtObject model: null
    property var editor: ({})

    component Field: RowLayout {
        id: f
        property string title
        property string field
        property string value
        Layout.fillWidth: true
        spacing: 6
        Label { text: f.title; font: MainWindowStyle.body; Layout.preferredWidth: 150; wrapMode: Text.Wrap }
        TextField {
            objectName: "editor." + f.field
            Layout.fillWidth: true
            text: f.value
            font: MainWindowStyle.body
            Accessible.name: f.title
            onTextEdited: editorCard.model.setField(f.field, text)
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        CardHeader { objectName: "editorHeader"; title: editorCard.editor.header || "" }
        Field { title: wording.forDisplay("Name"); field: "displayName"; value: editorCard.editor.name || "" }
        Field { title: wording.forDisplay("Endpoint"); field: "endpoint"; value: editorCard.editor.endpoint || "" }
        RowLayout {
            visible: editorCard.editor.anthropic === true
            spacing: 6
            Label { text: wording.forDisplay("Authentication"); font: MainWindowStyle.body; Layout.preferredWidth: 150 }
            ComboBox {
                objectName: "editor.authentication"
                Layout.preferredWidth: 260
                font: MainWindowStyle.body
                model: [wording.forDisplay("Automatic"), wording.forDisplay("API key header (x-api-key)"),
                        wording.forDisplay("Bearer token")]
                currentIndex: editorCard.editor.authentication || 0
                indicator: Text {
                    x: parent.width - width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "⌄"
                    color: MainWindowStyle.secondaryText
                }
                Accessible.name: wording.forDisplay("Authentication")
                onActivated: (index) => editorCard.model.setField("authentication", index)
            }
        }
        Field {
            visible: editorCard.editor.anthropic === true
            title: wording.forDisplay("Workspace ID (wrkspc_…, only if your key needs one)")
            field: "workspaceID"
            value: editorCard.editor.workspaceID || ""
        }
        RowLayout {
            spacing: 6
            Label { text: ""; Layout.preferredWidth: 150 }
            TextField {
                id: keyField
                objectName: "editor.key"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                text: editorCard.editor.keyEntry || ""
                placeholderText: editorCard.editor.keyPlaceholder || ""
                font: MainWindowStyle.body
                Accessible.name: editorCard.editor.keyPlaceholder || ""
                onTextEdited: editorCard.model.setField("keyEntry", text)
                onAccepted: editorCard.model.saveKey()
            }
            Button {
                objectName: "editor.saveKey"
                text: wording.forDisplay("Save Key")
                enabled: (editorCard.editor.keyEntry || "").length > 0
                font: MainWindowStyle.body
                onClicked: editorCard.model.saveKey()
            }
            Button {
                objectName: "editor.removeKey"
                visible: editorCard.editor.hasKey === true
                text: wording.forDisplay("Remove Key")
                font: MainWindowStyle.body
                onClicked: editorCard.model.removeKey()
            }
        }
        ModelField {
            Layout.fillWidth: true
            title: wording.forDisplay("Extraction"); value: editorCard.editor.extraction || ""
            suggestions: editorCard.editor.suggestions || []
            onEdited: (v) => editorCard.model.setField("extraction", v)
        }
        ModelField {
            Layout.fillWidth: true
            title: wording.forDisplay("Summaries"); value: editorCard.editor.summarization || ""
            suggestions: editorCard.editor.suggestions || []
            onEdited: (v) => editorCard.model.setField("summarization", v)
        }
        ModelField {
            Layout.fillWidth: true
            title: wording.forDisplay("Recall"); value: editorCard.editor.recall || ""
            suggestions: editorCard.editor.suggestions || []
            onEdited: (v) => editorCard.model.setField("recall", v)
        }
        ModelField {
            Layout.fillWidth: true
            title: wording.forDisplay("Writing"); value: editorCard.editor.writing || ""
            suggestions: editorCard.editor.suggestions || []
            onEdited: (v) => editorCard.model.setField("writing", v)
        }
        ModelField {
            Layout.fillWidth: true
            title: wording.forDisplay("Strongest writing"); value: editorCard.editor.hardWriting || ""
            suggestions: editorCard.editor.suggestions || []
            onEdited: (v) => editorCard.model.setField("hardWriting", v)
        }
        DaxelSwitch {
            objectName: "editor.enabled"
            text: wording.forDisplay("Enabled")
            checked: editorCard.editor.enabled === true
            font: MainWindowStyle.body
            onToggled: editorCard.model.setField("enabled", checked)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Button {
                objectName: "editor.save"
                text: wording.forDisplay("Save Changes")
                enabled: editorCard.editor.hasChanges === true
                font: MainWindowStyle.body
                onClicked: editorCard.model.saveChanges()
            }
            Button {
                objectName: "editor.test"
                text: wording.forDisplay("Test Connection")
                enabled: editorCard.editor.testing !== true
                font: MainWindowStyle.body
                onClicked: editorCard.model.testConnection()
            }
            BusyIndicator {
                visible: editorCard.editor.testing === true
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "editor.remove"
                text: wording.forDisplay("Remove Provider…")
                font: MainWindowStyle.body
                palette.buttonText: MainWindowStyle.error
                onClicked: editorCard.model.askRemove(true)
            }
        }
        RowLayout {
            objectName: "editor.health"
            visible: editorCard.editor.health !== undefined && editorCard.editor.health.text !== undefined
            spacing: 6
            Text {
                text: editorCard.editor.health && editorCard.editor.health.healthy ? "✓" : "⚠"
                color: editorCard.editor.health && editorCard.editor.health.healthy ? MainWindowStyle.secondaryText
                                                                                      : MainWindowStyle.error
                font: MainWindowStyle.body
                Accessible.ignored: true
            }
            Text {
                objectName: "editor.healthText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: editorCard.editor.health ? (editorCard.editor.health.text || "") : ""
                color: editorCard.editor.health && editorCard.editor.health.healthy ? MainWindowStyle.secondaryText
                                                                                      : MainWindowStyle.error
                font: MainWindowStyle.body
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Dialog {
        id: removeDialog
        objectName: "removeProviderDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: editorCard.editor.confirmRemove === true
        title: editorCard.editor.removeTitle || ""
        onClosed: editorCard.model.askRemove(false)
        footer: DialogButtonBox {
            Button {
                objectName: "removeProviderConfirm"
                text: wording.forDisplay("Remove Provider and Key")
                palette.buttonText: MainWindowStyle.error
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: editorCard.model.confirmRemove()
            }
            Button {
                text: wording.forDisplay("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: removeDialog.close()
            }
        }
    }
}
