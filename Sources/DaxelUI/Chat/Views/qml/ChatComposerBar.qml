import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The bar at the bottom of every chat: the editing banner, the field chip and the input row with
// its send or stop button.
Column {
    id: root
    // A ChatViewAdapter.
    property var chat
    property int externalFocusToken: 0
    // A function from a command's name to true when the host handled it.
    property var commandHandler: null
    readonly property bool compact: chat ? chat.isCompact : false
    readonly property alias field: field
    spacing: 6

    Row {
        objectName: "editingBanner"
        visible: root.chat && root.chat.isEditingLastMessage
        spacing: 6
        Symbol { name: "pencil"; size: 9; weight: Font.DemiBold; color: DaxelTheme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
        Text { text: "Editing your last message. Esc cancels."; font: DaxelTheme.captionFont; color: DaxelTheme.secondaryText }
    }
    FieldContextChip {
        objectName: "fieldChip"
        visible: root.chat && root.chat.fieldChip.description !== undefined
        chip: root.chat ? root.chat.fieldChip : ({})
        maximumWidth: root.width
    }
    Rectangle {
        id: inputRow
        objectName: "inputRow"
        width: root.width
        height: Math.max(field.height, sendButton.height) + 12
        radius: 12
        color: DaxelTheme.controlFill
        border.width: 1
        border.color: DaxelTheme.hairline

        ComposerTextField {
            id: field
            objectName: "composerField"
            x: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            width: parent.width - 10 - 8 - sendButton.width - 6
            height: root.chat ? root.chat.composerFrameHeight(root.compact, measuredHeight) : 22
            text: root.chat ? root.chat.composerText : ""
            placeholder: root.chat ? root.chat.placeholder : ""
            focusToken: (root.chat ? root.chat.focusToken : 0) + root.externalFocusToken
            fontSize: root.compact ? 13 : 14
            commandHandler: root.commandHandler
            onTextEdited: (t) => { if (root.chat) root.chat.composerText = t }
        }
        Rectangle {
            id: sendButton
            objectName: "sendButton"
            readonly property var look: root.chat ? root.chat.sendButton : ({})
            readonly property bool canPress: look.enabled === true
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            width: 24
            height: 24
            radius: 12
            color: look.fill || "transparent"
            Symbol {
                anchors.centerIn: parent
                name: sendButton.look.symbol || ""
                size: sendButton.look.symbolSize || 11
                weight: Font.Bold
                color: sendButton.look.symbolColor || DaxelTheme.tertiaryText
            }
            Accessible.role: Accessible.Button
            Accessible.name: look.accessibleName || ""
            Accessible.onPressAction: sendButton.press()
            FocusRing { onActivated: sendButton.press() }
            function press() {
                if (!root.chat || !canPress) return
                if (root.chat.isStreaming) root.chat.stop()
                else root.chat.send()
            }
            MouseArea {
                id: sendArea
                anchors.fill: parent
                hoverEnabled: true
                enabled: sendButton.canPress
                onClicked: sendButton.press()
            }
            Shortcut {
                objectName: "stopShortcut"
                sequence: "Ctrl+."
                enabled: sendButton.look.stopShortcut === true
                onActivated: sendButton.press()
            }
            Rectangle {
                objectName: "sendHelp"
                visible: sendArea.containsMouse
                anchors.bottom: parent.top
                anchors.bottomMargin: 4
                anchors.right: parent.right
                width: helpText.implicitWidth + 10
                height: helpText.implicitHeight + 6
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.85)
                Text { id: helpText; anchors.centerIn: parent; text: sendButton.look.help || ""; font: DaxelTheme.captionFont; color: DaxelTheme.primaryText }
            }
        }
    }
}
