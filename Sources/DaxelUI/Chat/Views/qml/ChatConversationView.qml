import QtQuick
import QtQuick.Window
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The right-hand column of the chat workspace: the window header (title, model menu, New chat,
// Search chats), the transcript or the empty state, and the footer. It owns the window chat's
// keyboard commands.
FocusScope {
    id: root
    objectName: "ChatConversationView"
    // A ChatSessionsAdapter of a window.
    property var sessions
    readonly property var chat: sessions ? sessions.chat : null
    property bool shortcutsEnabled: true
    // In a window of its own, the Escape that has nothing to cancel closes the window rather
    // than only taking the focus from the message field.
    property bool escapeCloses: false

    // What a handled command asks of the window.
    // (The composer itself steps the focus on for "nextKeyView" and "previousKeyView".)
    function apply(effect) {
        if (effect !== "clearFocus") return
        if (escapeCloses && root.Window.window) root.Window.window.close()
        else focusSink.forceActiveFocus()
    }
    function handle(name) {
        var effect = root.sessions ? root.sessions.handle(name) : ""
        if (effect.length === 0) return false
        apply(effect)
        return true
    }

    Item { id: focusSink; objectName: "focusSink"; activeFocusOnTab: false }

    Item {
        id: header
        objectName: "windowHeader"
        z: 2
        x: 20
        width: root.width - 40
        height: 44
        Row {
            id: headerRow
            anchors.fill: parent
            spacing: 12
            // What the title and the model menu share: the title takes what it needs while the menu
            // fits beside it, and keeps at least 60 % of it otherwise (the menu's name shortened).
            readonly property real shared: Math.max(0, width - 8 - 2 * 22 - 4 * spacing)
            Text {
                id: windowTitle
                objectName: "windowTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(headerRow.shared - (menu.visible ? menu.implicitWidth : 0),
                                                        headerRow.shared * 0.6))
                text: root.sessions ? root.sessions.title : ""
                font.family: DaxelTheme.titleFont.family
                font.pointSize: 14
                font.weight: Font.DemiBold
                font.letterSpacing: -0.1
                color: DaxelTheme.primaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { width: Math.max(8, parent.width - windowTitle.width - menu.width - 2 * 22 - 4 * parent.spacing); height: 1 }
            ChatModelMenu {
                id: menu
                objectName: "modelMenuButton"
                room: headerRow.shared - windowTitle.width
                anchors.verticalCenter: parent.verticalCenter
                sessions: root.sessions
            }
            HeaderIconButton {
                objectName: "newChatButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "square.and.pencil"
                label: "New chat"
                help: root.sessions ? root.sessions.iconHelp(label, "\u2318N") : ""
                onPressed: root.sessions.newChat()
            }
            HeaderIconButton {
                objectName: "searchChatsButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "magnifyingglass"
                label: "Search chats"
                help: root.sessions ? root.sessions.iconHelp(label, "\u2318K") : ""
                onPressed: root.sessions.focusSearch()
            }
        }
        Shortcut { objectName: "newChatShortcut"; sequence: "Ctrl+N"; enabled: root.shortcutsEnabled && root.visible; onActivated: root.sessions.newChat() }
        Shortcut { objectName: "searchShortcut"; sequence: "Ctrl+K"; enabled: root.shortcutsEnabled && root.visible; onActivated: root.sessions.focusSearch() }
    }
    Rectangle { id: separator; y: header.height; width: root.width; height: 1; color: DaxelTheme.hairline }

    Item {
        id: content
        objectName: "conversationContent"
        y: separator.y + 1
        width: root.width
        height: root.height - y - footer.height - 14
        ChatTranscriptView {
            objectName: "transcript"
            anchors.fill: parent
            visible: root.chat ? root.chat.hasTurns : false
            chat: root.chat
        }
        ChatEmptyState {
            objectName: "emptyState"
            anchors.fill: parent
            visible: root.chat ? !root.chat.hasTurns : true
            chat: root.chat
        }
    }
    ChatFooter {
        id: footer
        objectName: "footer"
        width: Math.min(760, root.width - 48)
        x: (root.width - width) / 2
        y: root.height - height - 14
        chat: root.chat
        externalFocusToken: 0
        commandHandler: root.handle
    }
}
