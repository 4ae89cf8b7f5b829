import QtQuick
import QtQuick.Controls
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The window chat's model menu: the standard model or the stronger one, or the models of the
// active OpenAI-compatible provider, for this chat. Hidden while there is no model to name (no
// provider is set up).
Item {
    id: root
    // A ChatSessionsAdapter; the menu acts on its current chat.
    property var sessions
    readonly property alias menuOpen: menu.opened
    readonly property string accessibleName: sessions ? sessions.modelAccessibleName : ""
    readonly property string help: sessions ? sessions.help("Model for this chat") : ""
    visible: !!sessions && sessions.modelOptions.length > 0
    implicitWidth: label.implicitWidth + 4 + indicator.implicitWidth
    /// The most it may take; a longer model name is shortened (the menu's options show it whole).
    property real room: implicitWidth
    // A pointer's target of 24 high around its one line.
    implicitHeight: 24
    width: visible ? Math.min(implicitWidth, room) : 0
    height: implicitHeight
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            id: label
            objectName: "modelLabel"
            width: Math.max(0, root.width - 4 - indicator.implicitWidth)
            text: root.sessions ? root.sessions.modelLabel : ""
            elide: Text.ElideRight
            font: DaxelTheme.captionFont
            color: DaxelTheme.secondaryText
        }
        Symbol { id: indicator; name: "chevron.down"; size: 8; weight: Font.Bold; color: DaxelTheme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
    }
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: accessibleName
    Accessible.description: help
    Accessible.onPressAction: root.open()
    FocusRing { onActivated: root.open() }
    function open() { menu.popup(root.width - menu.width, root.height + 2) }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: root.open() }
    ToolTip.visible: area.containsMouse && !menu.opened
    ToolTip.text: help
    ToolTip.delay: 600
    ChatMenu {
        id: menu
        objectName: "modelMenu"
        // The first option is the chat's default model; the others are for this chat only.
        entries: {
            if (!root.sessions) return []
            var out = []
            var options = root.sessions.modelOptions
            for (var i = 0; i < options.length; ++i)
                out.push({"text": options[i], "name": i === 0 ? "modelOptionStandard" : i === 1 ? "modelOptionStronger" : "modelOption" + i,
                          "checked": root.sessions.modelIndex === i})
            return out
        }
        onChosen: (index) => root.sessions.selectModel(index)
    }
}
