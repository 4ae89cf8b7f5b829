import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One version of one audience's style: which version and who recorded it, the style, the
// instructions and the approved samples; the latest can be edited and saved as a new version,
// an older one restored.
Item {
    id: pane
    objectName: "styleProfileDetail"
    property QtObject model: null
    property var detail: ({})
    readonly property bool isLatest: detail.isLatest === true
    property bool confirmRollback: false

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            width: scroll.availableWidth - 40
            x: 20
            y: 16
            spacing: 14

            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 8
                Text { text: wording.forDisplay("Version"); font: MainWindowStyle.body; color: MainWindowStyle.primary }
                WritingPicker {
                    id: versions
                    objectName: "profileVersion"
                    model: pane.detail.versions || []
                    textRole: "label"
                    valueRole: "version"
                    font: MainWindowStyle.body
                    implicitContentWidthPolicy: ComboBox.WidestText
                    Accessible.name: wording.forDisplay("Version")
                    currentIndex: {
                        const all = pane.detail.versions || []
                        for (let i = 0; i < all.length; ++i) if (all[i].version === pane.detail.shownVersion) return i
                        return 0
                    }
                    onActivated: (index) => pane.model.pickVersion(pane.detail.versions[index].version)
                }
                Text { text: wording.forDisplay("Recorded"); font: MainWindowStyle.body; color: MainWindowStyle.primary }
                Text {
                    objectName: "profileRecorded"
                    text: pane.detail.recorded || ""
                    textFormat: Text.PlainText
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                }
            }
            RowLayout {
                visible: !pane.isLatest
                Layout.fillWidth: true
                Text {
                    text: wording.forDisplay("You're viewing an older version.")
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "restoreThisVersion"
                    text: wording.forDisplay("Restore This Version\u2026")
                    onClicked: pane.confirmRollback = true
                }
            }

            Text { text: wording.forDisplay("Style"); font: MainWindowStyle.cardTitle; color: MainWindowStyle.secondaryText }
            GridLayout {
                Layout.fillWidth: true
                enabled: pane.isLatest
                columns: 2
                columnSpacing: 12
                rowSpacing: 8
                Text { text: wording.forDisplay("Formality"); font: MainWindowStyle.body; color: MainWindowStyle.primary }
                RowLayout {
                    Layout.maximumWidth: 280
                    spacing: 6
                    Text { text: wording.forDisplay("Casual"); font: MainWindowStyle.secondary; color: MainWindowStyle.secondaryText }
                    Slider {
                        objectName: "profileFormality"
                        Layout.fillWidth: true
                        from: 0
                        to: 1
                        value: pane.detail.formality || 0
                        onMoved: pane.model.setFormality(value)
                        Accessible.name: wording.forDisplay("Formality")
                        Accessible.description: pane.detail.formalityValue || ""
                    }
                    Text { text: wording.forDisplay("Formal"); font: MainWindowStyle.secondary; color: MainWindowStyle.secondaryText }
                }
                Text { text: wording.forDisplay("Tone"); font: MainWindowStyle.body; color: MainWindowStyle.primary }
                TextField {
                    objectName: "profileTone"
                    Layout.fillWidth: true
                    text: pane.detail.tone || ""
                    placeholderText: "direct, warm, concise"
                    font: MainWindowStyle.body
                    onTextEdited: pane.model.setTone(text)
                }
                Text { text: wording.forDisplay("Greetings"); font: MainWindowStyle.body; color: MainWindowStyle.primary }
                TextField {
                    objectName: "profileGreetings"
                    Layout.fillWidth: true
                    text: pane.detail.greetings || ""
                    placeholderText: "Hi, Hey"
                    font: MainWindowStyle.body
                    onTextEdited: pane.model.setGreetings(text)
                }
                Text { text: wording.forDisplay("Sign-offs"); font: MainWindowStyle.body; color: MainWindowStyle.primary }
                TextField {
                    objectName: "profileSignOffs"
                    Layout.fillWidth: true
                    text: pane.detail.signOffs || ""
                    placeholderText: "Thanks, Best"
                    font: MainWindowStyle.body
                    onTextEdited: pane.model.setSignOffs(text)
                }
                Item { width: 1; height: 1 }
                DaxelSwitch {
                    objectName: "profileEmoji"
                    text: wording.forDisplay("Uses emoji")
                    font: MainWindowStyle.body
                    checked: pane.detail.usesEmoji === true
                    onToggled: pane.model.setUsesEmoji(checked)
                }
                Text {
                    visible: (pane.detail.averageSentence || "") !== ""
                    text: wording.forDisplay("Average sentence")
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                }
                Text {
                    objectName: "profileAverageSentence"
                    visible: (pane.detail.averageSentence || "") !== ""
                    text: pane.detail.averageSentence || ""
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                }
            }

            Text { text: wording.forDisplay("Instructions"); font: MainWindowStyle.cardTitle; color: MainWindowStyle.secondaryText }
            TextArea {
                objectName: "profileInstructions"
                Layout.fillWidth: true
                Layout.minimumHeight: 80
                enabled: pane.isLatest
                text: pane.detail.instructions || ""
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font: MainWindowStyle.body
                Accessible.name: wording.forDisplay("Instructions")
                onTextChanged: if (text !== (pane.detail.instructions || "")) pane.model.setInstructions(text)
            }
            Text {
                text: wording.forDisplay("Passed word for word to the writing model for this audience.")
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }

            RowLayout {
                visible: pane.isLatest
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "profileRevert"
                    text: wording.forDisplay("Revert")
                    enabled: pane.detail.hasChanges === true
                    onClicked: pane.model.revert()
                }
                Button {
                    objectName: "profileSave"
                    text: wording.forDisplay("Save as New Version")
                    enabled: pane.detail.hasChanges === true
                    onClicked: pane.model.saveDraft()
                }
                Shortcut {
                    sequence: "Ctrl+S"
                    enabled: pane.visible && pane.isLatest && pane.detail.hasChanges === true
                    onActivated: pane.model.saveDraft()
                }
            }

            Text {
                objectName: "profileSamplesTitle"
                text: pane.detail.samplesTitle || ""
                font: MainWindowStyle.cardTitle
                color: MainWindowStyle.secondaryText
            }
            Text {
                visible: (pane.detail.samples || []).length === 0
                text: wording.forDisplay("No samples yet. Drafts you insert become samples.")
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
            Repeater {
                model: pane.detail.samples || []
                RowLayout {
                    Layout.fillWidth: true
                    TextEdit {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        text: modelData
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: MainWindowStyle.body
                        color: MainWindowStyle.primary
                        clip: true
                        height: Math.min(implicitHeight, 6 * 17)
                        Layout.maximumHeight: 6 * 17
                    }
                    ToolButton {
                        objectName: "removeSample_" + index
                        visible: pane.isLatest
                        Layout.alignment: Qt.AlignTop
                        text: "\u2296"
                        Accessible.name: wording.forDisplay("Remove Sample")
                        ToolTip.visible: hovered
                        ToolTip.text: wording.forDisplay("Remove this sample (saved as a new version)")
                        onClicked: pane.model.removeSample(index)
                    }
                }
            }
            Item { height: 16; width: 1 }
        }
    }

    Dialog {
        id: restoreDialog
        objectName: "restoreDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: pane.confirmRollback
        title: pane.detail.restoreTitle || ""
        onClosed: pane.confirmRollback = false
        Label {
            width: 360
            wrapMode: Text.Wrap
            text: wording.forDisplay("It's saved as a new version, so the current one stays in the history.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "restoreConfirm"
                text: wording.forDisplay("Restore")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: { pane.model.restoreShown(); restoreDialog.close() }
            }
            Button {
                text: wording.forDisplay("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: restoreDialog.close()
            }
        }
    }
}
