import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// A proposed draft as an editable card: "Draft" and its purpose, the text to edit, Revert while
// it differs from the proposal, Insert where the surface allows it, and Copy. The edited text
// lives as long as the card; a reload shows the proposal again.
Rectangle {
    id: root
    // A ChatViewAdapter, the turn's id and the draft segment's place and map (text, purpose,
    // insertHelp).
    property var chat
    property string turnID: ""
    property int segmentIndex: 0
    property var draft: ({})
    readonly property string proposal: draft.text || ""
    // The card's text: the proposal until the user edits it, then their text. It is derived,
    // never written while a binding reads it, so an unedited card follows its proposal.
    property bool edited: false
    property string editedText: ""
    readonly property string text: edited ? editedText : proposal
    property bool inserting: false
    readonly property bool allowsInsert: chat ? chat.allowsInsert : false
    readonly property bool insertEnabled: chat ? (cut ? !inserting : chat.insertEnabled(inserting, text)) : false
    // A draft too long to show whole: its start in bounded pieces, not to be edited, and the
    // line that says how much is left out; Copy and Insert take the whole draft.
    readonly property bool cut: (draft.cutNote || "").length > 0

    implicitHeight: column.implicitHeight + 20
    height: implicitHeight
    radius: 12
    color: DaxelTheme.controlFill
    border.width: 1
    border.color: DaxelTheme.hairline

    function revert() { edited = false; editedText = "" }
    function insert() {
        if (!insertEnabled) return
        inserting = true
        const card = root
        if (cut) chat.insertWholeDraft(turnID, segmentIndex, function() { card.inserting = false })
        else chat.insertDraft(turnID, segmentIndex, text, function() { card.inserting = false })
    }
    function copy() { if (cut) chat.copyWholeDraft(turnID, segmentIndex); else chat.copyDraft(text) }

    Column {
        id: column
        x: 10
        y: 10
        width: root.width - 20
        spacing: 8

        Row {
            width: parent.width
            spacing: 6
            Text {
                id: draftLabel
                text: "Draft"
                font.family: DaxelTheme.captionFont.family
                font.pointSize: DaxelTheme.captionFont.pointSize
                font.weight: DaxelTheme.captionFont.weight
                font.letterSpacing: 0.2
                color: DaxelTheme.tertiaryText
            }
            Text {
                objectName: "draftPurpose"
                text: root.draft.purpose || ""
                font: DaxelTheme.captionFont
                color: DaxelTheme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                width: parent.width - draftLabel.width - 12 - (revertButton.visible ? revertButton.width + 6 : 0)
            }
            Text {
                id: revertButton
                objectName: "revertButton"
                visible: root.text !== root.proposal
                text: "Revert"
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: root.revert()
                FocusRing { onActivated: root.revert() }
                MouseArea { anchors.fill: parent; onClicked: root.revert() }
            }
        }
        Flickable {
            id: editorFrame
            objectName: "draftEditorFrame"
            width: parent.width
            readonly property real textHeight: root.cut ? cutPieces.implicitHeight : editor.implicitHeight
            height: root.chat ? root.chat.draftEditorHeight(textHeight) : 54
            contentWidth: width
            contentHeight: textHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            TextEdit {
                id: editor
                objectName: "draftEditor"
                visible: !root.cut
                width: editorFrame.width
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                font: DaxelTheme.bodyFont
                color: DaxelTheme.primaryText
                selectionColor: Qt.rgba(DaxelTheme.accent.r, DaxelTheme.accent.g, DaxelTheme.accent.b, 0.45)
                text: root.cut ? "" : root.text
                onTextChanged: if (!root.cut && text !== root.text) { root.editedText = text; root.edited = true }
                // Tab types a tab in the draft; Ctrl+Tab and Ctrl+Shift+Tab leave it.
                TabStop { presses: false }
                Accessible.role: Accessible.EditableText
                Accessible.name: "Draft: " + (root.draft.purpose || "")
            }
            Column {
                id: cutPieces
                visible: root.cut
                width: editorFrame.width
                Accessible.role: Accessible.StaticText
                Accessible.name: "Draft: " + (root.draft.purpose || "")
                Repeater {
                    model: root.cut ? root.draft.pieces : []
                    delegate: Text {
                        required property string modelData
                        objectName: "draftPiece"
                        width: cutPieces.width
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: DaxelTheme.bodyFont
                        color: DaxelTheme.primaryText
                        Accessible.ignored: true
                    }
                }
            }
        }
        Text {
            objectName: "draftCutNote"
            visible: root.cut
            width: parent.width
            text: root.draft.cutNote || ""
            wrapMode: Text.Wrap
            font: DaxelTheme.captionFont
            color: DaxelTheme.tertiaryText
        }
        Row {
            spacing: 8
            CardButton {
                objectName: "insertButton"
                visible: root.allowsInsert
                title: "Insert"
                minimumWidth: 52
                prominent: true
                active: root.insertEnabled
                help: root.draft.insertHelp || ""
                onPressed: root.insert()
            }
            CardButton {
                objectName: "copyButton"
                title: "Copy"
                onPressed: root.copy()
            }
        }
    }

    // A small bordered button; the prominent one is filled with the accent.
    component CardButton: Rectangle {
        id: button
        property string title: ""
        property string help: ""
        property real minimumWidth: 0
        property bool prominent: false
        property bool active: true
        signal pressed()
        width: Math.max(minimumWidth, label.implicitWidth + 16)
        height: label.implicitHeight + 6
        radius: 5
        opacity: active ? 1 : 0.45
        color: prominent ? Qt.rgba(DaxelTheme.accent.r, DaxelTheme.accent.g, DaxelTheme.accent.b, 0.85) : DaxelTheme.controlFill
        border.width: prominent ? 0 : 1
        border.color: DaxelTheme.hairline
        Text {
            id: label
            anchors.centerIn: parent
            text: button.title
            font: DaxelTheme.captionFont
            color: button.prominent ? Qt.rgba(0, 0, 0, 0.85) : DaxelTheme.primaryText
        }
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.description: help
        Accessible.onPressAction: if (active) button.pressed()
        FocusRing { onActivated: if (button.active) button.pressed() }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.active
            onClicked: button.pressed()
        }
        Rectangle {
            visible: area.containsMouse && button.help.length > 0
            anchors.top: parent.bottom
            anchors.topMargin: 4
            width: helpText.implicitWidth + 10
            height: helpText.implicitHeight + 6
            radius: 4
            z: 10
            color: Qt.rgba(0, 0, 0, 0.85)
            Text { id: helpText; anchors.centerIn: parent; text: button.help; font: DaxelTheme.captionFont; color: DaxelTheme.primaryText }
        }
    }
}
