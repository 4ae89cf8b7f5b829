import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One memory in full: the statement (or its editor), its facts, Edit, Mark as Wrong or
// Restore, Delete…, and the evidence cards. Every action is one call on the section's
// adapter; what changed comes back through its state.
ColumnLayout {
    id: inspector
    objectName: "memoryInspector"
    property QtObject adapter: null
    property var memory: ({})
    property bool editing: false
    property string draft: ""
    property bool confirmDelete: false
    spacing: 12
    // A different memory starts with the editor and the confirmation closed.
    property string shownID: memory.id || ""
    onShownIDChanged: { editing = false; confirmDelete = false }

    TextEdit {
        objectName: "inspectorStatement"
        visible: !inspector.editing
        Layout.fillWidth: true
        text: inspector.memory.statement || ""
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: 17
        color: MainWindowStyle.primary
    }
    ColumnLayout {
        visible: inspector.editing
        Layout.fillWidth: true
        spacing: 6
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.max(60, editor.implicitHeight + 12)
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: MainWindowStyle.separator
            TextArea {
                id: editor
                objectName: "inspectorEditor"
                anchors.fill: parent
                anchors.margins: 2
                text: inspector.draft
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font: MainWindowStyle.body
                background: null
                onTextChanged: inspector.draft = text
            }
        }
        RowLayout {
            Button {
                objectName: "inspectorSave"
                text: wording.forDisplay("Save")
                highlighted: true
                onClicked: inspector.save()
            }
            Button {
                objectName: "inspectorCancel"
                text: wording.forDisplay("Cancel")
                onClicked: inspector.editing = false
            }
        }
        Shortcut {
            enabled: inspector.editing
            sequences: ["Ctrl+Return"]
            onActivated: inspector.save()
        }
    }
    GridLayout {
        objectName: "inspectorFacts"
        columns: 2
        columnSpacing: 12
        rowSpacing: 4
        Repeater {
            model: inspector.memory.facts || []
            delegate: Item {
                required property var modelData
                required property int index
                Layout.row: index
                Layout.column: 0
                implicitWidth: factLabel.implicitWidth
                implicitHeight: factLabel.implicitHeight
                Text {
                    id: factLabel
                    text: parent.modelData.label
                    font.pixelSize: 12
                    color: MainWindowStyle.secondaryText
                }
            }
        }
        Repeater {
            model: inspector.memory.facts || []
            delegate: Item {
                required property var modelData
                required property int index
                Layout.row: index
                Layout.column: 1
                implicitWidth: modelData.isBadge ? badge.implicitWidth : value.implicitWidth
                implicitHeight: modelData.isBadge ? badge.implicitHeight : value.implicitHeight
                LayerBadge {
                    id: badge
                    visible: parent.modelData.isBadge === true
                    label: parent.modelData.value
                    help: parent.modelData.layerHelp || ""
                }
                Text {
                    id: value
                    objectName: "inspectorFact_" + parent.index
                    visible: parent.modelData.isBadge !== true
                    text: parent.modelData.value
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: MainWindowStyle.primary
                }
            }
        }
    }
    RowLayout {
        Button {
            objectName: "inspectorEdit"
            text: wording.forDisplay("Edit")
            font: MainWindowStyle.secondary
            onClicked: { inspector.draft = inspector.memory.statement || ""; inspector.editing = true }
        }
        Button {
            objectName: "inspectorRestore"
            visible: inspector.memory.retracted === true
            text: wording.forDisplay("Restore")
            font: MainWindowStyle.secondary
            onClicked: inspector.adapter.restoreMemory()
        }
        Button {
            objectName: "inspectorRetract"
            visible: inspector.memory.retracted !== true
            text: wording.forDisplay("Mark as Wrong")
            font: MainWindowStyle.secondary
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: wording.forDisplay("Keeps the memory as retracted so it is never re-learned.")
            onClicked: inspector.adapter.retractMemory()
        }
        Button {
            objectName: "inspectorDelete"
            text: wording.forDisplay("Delete…")
            font: MainWindowStyle.secondary
            palette.buttonText: MainWindowStyle.error
            onClicked: inspector.confirmDelete = true
        }
    }
    Text {
        text: wording.forDisplay("Evidence")
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: MainWindowStyle.primary
    }
    Text {
        objectName: "evidenceNote"
        visible: inspector.memory.evidenceNote !== undefined
        text: inspector.memory.evidenceNote || ""
        font: MainWindowStyle.body
        color: MainWindowStyle.secondaryText
    }
    Repeater {
        model: inspector.memory.evidence || []
        delegate: EvidenceCard {
            required property var modelData
            required property int index
            objectName: "evidenceCard_" + index
            Layout.fillWidth: true
            item: modelData
        }
    }

    function save() {
        inspector.adapter.editMemory(inspector.draft)
        inspector.editing = false
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteMemoryDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: inspector.confirmDelete
        title: wording.forDisplay("Delete this memory?")
        onClosed: inspector.confirmDelete = false
        Label {
            width: 360
            wrapMode: Text.Wrap
            text: wording.forDisplay("The captures it came from are kept. To stop it being learned again, use \u201CMark as Wrong\u201D instead.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteMemoryConfirm"
                text: wording.forDisplay("Delete Memory")
                palette.buttonText: MainWindowStyle.error
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { inspector.adapter.deleteMemory(); deleteDialog.close() }
            }
            Button {
                text: wording.forDisplay("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: deleteDialog.close()
            }
        }
    }
}
