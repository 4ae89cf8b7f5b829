import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The compact chat of the open panel: the header, the history list or the conversation, and
// the footer while the conversation shows. It owns the panel chat's keyboard commands.
FocusScope {
    id: root
    objectName: "DaxelChatPanel"
    // A ChatSessionsAdapter of the panel.
    property var sessions
    // The panel's focus counter for the composer.
    property int focusToken: 0
    readonly property var chat: sessions ? sessions.chat : null
    readonly property bool showingHistory: sessions ? sessions.isShowingHistory : false
    // No element of its own to a screen reader: the panel window carries the name, and a group
    // around the field would be read out (and marked focused) on the way to it.

    function handle(name) {
        return root.sessions ? root.sessions.handle(name).length > 0 : false
    }

    DaxelChatHeader {
        id: header
        objectName: "panelHeader"
        width: root.width
        sessions: root.sessions
    }
    Rectangle { id: separator; y: 40; width: root.width; height: 1; color: DaxelTheme.hairline }
    Item {
        id: content
        objectName: "panelContent"
        y: 41
        width: root.width
        height: root.height - y - (footerLoader.active ? footerLoader.height + 8 : 0)
        Loader {
            anchors.fill: parent
            active: root.showingHistory
            sourceComponent: ConversationListView { objectName: "history"; list: root.sessions.list }
        }
        ChatTranscriptView {
            objectName: "transcript"
            anchors.fill: parent
            visible: !root.showingHistory && root.chat !== null && root.chat.hasTurns
            chat: root.chat
        }
        ChatEmptyState {
            objectName: "emptyState"
            anchors.fill: parent
            visible: !root.showingHistory && (root.chat === null || !root.chat.hasTurns)
            chat: root.chat
        }
    }
    Loader {
        id: footerLoader
        objectName: "footerLoader"
        active: !root.showingHistory
        x: 14
        width: root.width - 28
        y: root.height - height - 8
        height: item ? item.implicitHeight : 0
        focus: true
        sourceComponent: ChatFooter {
            objectName: "footer"
            width: footerLoader.width
            chat: root.chat
            externalFocusToken: root.focusToken
            commandHandler: root.handle
        }
    }
}
