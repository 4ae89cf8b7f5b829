import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Chat/qml" as Chat

// The open panel: the header strip above one content area in which the chat and the files tab
// lie on top of each other and cross-fade when the tab changes. Both layers stay built while
// hidden; the hidden one takes no clicks and, once faded out, is not visible, so that nothing of
// it reports showing on the accessibility bus and all of the shown one does.
Item {
    id: panel
    objectName: "expandedPanel"
    required property var pill

    PanelHeader {
        id: header
        width: panel.width
        height: daxel.headerHeight
        pill: panel.pill
    }
    Item {
        id: contentArea
        objectName: "contentArea"
        y: header.height
        width: panel.width
        height: panel.height - header.height

        Item {
            id: chatLayer
            objectName: "chatLayer"
            readonly property bool shown: daxel.panelTab === "chat"
            anchors.fill: parent
            opacity: shown ? 1 : 0
            visible: shown || opacity > 0
            enabled: shown
            Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
            Loader {
                anchors.fill: parent
                active: daxel.hasChat
                sourceComponent: Chat.DaxelChatPanel { sessions: daxel.chatSessions; focusToken: daxel.focusToken }
            }
        }
        Loader {
            id: filesLayer
            objectName: "filesLayer"
            readonly property bool shown: daxel.panelTab === "files"
            anchors.fill: parent
            active: daxel.hasDrops
            opacity: shown ? 1 : 0
            visible: shown || opacity > 0
            enabled: shown
            Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
            sourceComponent: FilesPanel { files: filesPanel }
        }
    }
}
