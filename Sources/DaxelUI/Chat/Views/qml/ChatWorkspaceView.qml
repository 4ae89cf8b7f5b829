import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The full chat: the history list on the left, always shown, and the current conversation on
// the right, over a dark background (black at 0.55 over the dark base; opaque black when
// transparency is to be reduced; this desktop gives a window no blur of what lies behind it).
Item {
    id: root
    objectName: "ChatWorkspaceView"
    // A ChatSessionsAdapter of a window.
    property var model
    readonly property bool reduceTransparency: DaxelTheme.reduceTransparency
    property bool shortcutsEnabled: model ? model.windowShortcuts : true
    // Escape with nothing to cancel closes the window (the stand-alone chat window's).
    property bool escapeCloses: false
    clip: true

    Rectangle {
        objectName: "workspaceBase"
        anchors.fill: parent
        visible: !root.reduceTransparency
        color: "#26282e"
    }
    Rectangle {
        objectName: "workspaceShade"
        anchors.fill: parent
        color: "black"
        opacity: root.reduceTransparency ? 1.0 : 0.55
    }

    ConversationListView {
        id: history
        objectName: "history"
        width: 250
        height: root.height
        list: root.model ? root.model.list : null
    }
    Rectangle { objectName: "workspaceSeparator"; x: 250; width: 1; height: root.height; color: DaxelTheme.hairline }
    ChatConversationView {
        id: conversation
        objectName: "conversation"
        x: 251
        width: Math.max(0, root.width - 251)
        height: root.height
        sessions: root.model
        shortcutsEnabled: root.shortcutsEnabled
        escapeCloses: root.escapeCloses
        focus: true
    }

    // The list is made current each time the workspace comes on screen.
    function refresh() { if (root.model) root.model.refreshList() }
    Component.onCompleted: refresh()
    onModelChanged: refresh()
    onVisibleChanged: if (visible) refresh()
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onVisibleChanged() { if (root.Window.window.visible && root.visible) root.refresh() }
    }
}
