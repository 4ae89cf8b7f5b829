import QtQuick
import Daxel.Panel
import Daxel.Chat

// The composer's text input: plain text in a vertical Flickable, with the controller that keeps
// it in step with the chat, measures its natural height and turns keys into chat commands.
Flickable {
    id: root
    // The chat's composer text; `textEdited` reports the user's changes.
    property string text: ""
    property string placeholder: ""
    property int focusToken: 0
    property real fontSize: 14
    // A function from a command's name to true when the host handled it.
    property var commandHandler: null
    readonly property real measuredHeight: controller.height
    readonly property alias editor: textArea
    signal textEdited(string text)

    contentWidth: width
    contentHeight: textArea.height
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    TextEdit {
        id: textArea
        objectName: "composerEditor"
        width: root.width
        height: Math.max(implicitHeight, root.height)
        topPadding: 3
        bottomPadding: 3
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        persistentSelection: false
        color: Qt.rgba(1, 1, 1, 0.94)
        selectionColor: Qt.rgba(DaxelTheme.accent.r, DaxelTheme.accent.g, DaxelTheme.accent.b, 0.45)
        font.family: DaxelTheme.bodyFont.family
        font.pointSize: root.fontSize
        cursorDelegate: Rectangle { width: 1; color: "white"; visible: textArea.cursorVisible }
        // Tab and Shift+Tab leave through the controller, Ctrl+Tab and Ctrl+Shift+Tab here.
        TabStop { presses: false }
        Accessible.role: Accessible.EditableText
        Accessible.name: "Message Daxel"
        Accessible.description: "Return sends. Shift-Return adds a line. Up edits your last message."
        // Keeps the caret in view while the text scrolls inside the frame.
        onCursorRectangleChanged: {
            if (cursorRectangle.y < root.contentY) root.contentY = cursorRectangle.y
            else if (cursorRectangle.y + cursorRectangle.height > root.contentY + root.height)
                root.contentY = cursorRectangle.y + cursorRectangle.height + bottomPadding - root.height
        }
        // Drawn only: never part of the text.
        Text {
            objectName: "composerPlaceholder"
            x: 0
            y: 3
            width: parent.width
            visible: textArea.text.length === 0 && textArea.preeditText.length === 0 && root.placeholder.length > 0
            text: root.placeholder
            font: textArea.font
            color: Qt.rgba(1, 1, 1, 0.42)
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
    ComposerController {
        id: controller
        editor: textArea
        text: root.text
        focusToken: root.focusToken
        commandHandler: root.commandHandler
        onTextEdited: (t) => root.textEdited(t)
    }
}
