import QtQuick
import QtQuick.Window
import Daxel.Panel

// The stand-alone chat window: the chat workspace over the application's session store, dark
// whatever the desktop's theme. A hidden status element carries the chat's spoken updates.
Window {
    id: window
    title: "Daxel Chat"
    color: "#1c1e24"
    ChatWorkspaceView {
        objectName: "workspace"
        anchors.fill: parent
        model: chatSessions
        focus: true
    }
}
