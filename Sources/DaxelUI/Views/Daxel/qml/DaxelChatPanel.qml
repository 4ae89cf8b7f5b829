import QtQuick

// The chat surface of the open panel. Until the chat views are drawn here it is empty space that
// fills its room and takes the keyboard focus each time the panel asks for it.
FocusScope {
    id: chat
    objectName: "DaxelChatPanel"
    property int focusToken: 0
    onFocusTokenChanged: forceActiveFocus()
    Accessible.role: Accessible.Pane
    Accessible.name: "Chat"
}
