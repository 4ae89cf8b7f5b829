import QtQuick
import QtQuick.Window
import Daxel.Panel

// The stand-alone chat window: the chat workspace over the application's session store, dark
// whatever the desktop's theme. A hidden status element carries the chat's spoken updates.
// Ctrl+W closes it, and so does Escape when there is nothing to cancel (a message being edited,
// a menu, a field being renamed or searched keep their own Escape).
Window {
    id: window
    title: "Daxel Chat"
    color: "#1c1e24"
    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: window.close()
    }
    Item {
        objectName: "chatWindowContent"
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: window.close()
        ChatWorkspaceView {
            objectName: "workspace"
            anchors.fill: parent
            model: chatSessions
            escapeCloses: true
            focus: true
        }
    }
}
