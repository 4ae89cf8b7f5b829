import QtQuick
import QtQuick.Controls
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The compact chat's header: the title button switching between the chat and its history, New
// chat and Open in window. Their shortcuts reach the chat while the composer has focus.
Item {
    id: root
    // A ChatSessionsAdapter of the panel.
    property var sessions
    readonly property var look: sessions ? sessions.titleButton : ({})
    height: 40

    Row {
        x: 16
        width: root.width - 32
        height: parent.height
        spacing: 10
        Item {
            id: titleButton
            objectName: "titleButton"
            readonly property string accessibleName: root.look.accessibleName || ""
            readonly property string help: root.look.help || ""
            width: parent.width - 2 * 22 - 2 * parent.spacing - 6
            height: parent.height
            Row {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 6
                Item {
                    width: 18
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol { objectName: "titleSymbol"; anchors.centerIn: parent; name: root.look.symbol || ""; size: 12; weight: Font.Medium; color: DaxelTheme.secondaryText }
                }
                Text {
                    id: titleText
                    objectName: "titleText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 18 - (chevron.visible ? chevron.width + 12 : 6))
                    text: root.look.text || ""
                    font: DaxelTheme.titleFont
                    color: DaxelTheme.primaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Symbol {
                    id: chevron
                    objectName: "downChevron"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.look.downChevron === true
                    name: "chevron.down"
                    size: 8
                    weight: Font.Bold
                    color: DaxelTheme.tertiaryText
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: accessibleName
            Accessible.description: help
            Accessible.onPressAction: root.sessions.toggleHistory()
            FocusRing { onActivated: root.sessions.toggleHistory() }
            MouseArea {
                id: titleArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.sessions.toggleHistory()
            }
            ToolTip.visible: titleArea.containsMouse
            ToolTip.text: help
            ToolTip.delay: 600
        }
        Item { width: 6; height: 1 }
        HeaderIconButton {
            objectName: "newChatButton"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "square.and.pencil"
            label: "New chat"
            help: root.sessions ? root.sessions.iconHelp(label, "\u2318N") : ""
            onPressed: root.sessions.newChat()
        }
        HeaderIconButton {
            objectName: "openInWindowButton"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "arrow.up.left.and.arrow.down.right"
            label: "Open in window"
            help: root.sessions ? root.sessions.iconHelp(label, "\u21E7\u2318O") : ""
            onPressed: root.sessions.openChatWindow()
        }
    }
    Shortcut { objectName: "historyShortcut"; sequence: "Ctrl+K"; enabled: root.visible; onActivated: root.sessions.toggleHistory() }
    Shortcut { objectName: "newChatShortcut"; sequence: "Ctrl+N"; enabled: root.visible; onActivated: root.sessions.newChat() }
    Shortcut { objectName: "openInWindowShortcut"; sequence: "Ctrl+Shift+O"; enabled: root.visible; onActivated: root.sessions.openChatWindow() }
}
