import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The bottom of every chat: the chat's notice with its dismiss button, the composer, and the
// keyboard hints, which a toast replaces while it shows.
Column {
    id: root
    // A ChatViewAdapter.
    property var chat
    property int externalFocusToken: 0
    // A function from a command's name to true when the host handled it.
    property var commandHandler: null
    topPadding: 8
    spacing: 6

    Row {
        objectName: "footerNotice"
        visible: root.chat && root.chat.notice.message !== undefined
        width: root.width
        spacing: 4
        NoticeLine {
            id: notice
            width: parent.width - dismiss.width - 4
            message: root.chat && root.chat.notice.message !== undefined ? root.chat.notice.message : ""
            isProblem: root.chat ? root.chat.notice.isProblem === true : false
            link: root.chat && root.chat.notice.link !== undefined ? root.chat.notice.link : ""
            onOpenSettings: root.chat.openSettings(root.chat.notice.tab)
        }
        Symbol {
            id: dismiss
            objectName: "dismissNotice"
            name: "xmark"
            size: 9
            weight: Font.DemiBold
            color: DaxelTheme.tertiaryText
            Accessible.ignored: false
            Accessible.role: Accessible.Button
            Accessible.name: "Dismiss"
            Accessible.onPressAction: root.chat.dismissNotice()
            FocusRing { onActivated: root.chat.dismissNotice() }
            MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: root.chat.dismissNotice() }
        }
    }
    ChatComposerBar {
        objectName: "composerBar"
        width: root.width
        chat: root.chat
        externalFocusToken: root.externalFocusToken
        commandHandler: root.commandHandler
    }
    // The hints wrap onto a second line where one line cannot hold them all.
    Flow {
        objectName: "hintLine"
        width: root.width
        spacing: 14
        Accessible.role: Accessible.StaticText
        Accessible.name: root.chat ? (root.chat.toast.length > 0 ? root.chat.toast : root.chat.hints.join(", ")) : ""
        Row {
            objectName: "toast"
            visible: root.chat && root.chat.toast.length > 0
            width: Math.min(implicitWidth, root.width)
            spacing: 4
            Symbol { name: "checkmark.circle"; size: 10; color: DaxelTheme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "toastText"
                width: Math.min(implicitWidth, root.width - 16)
                text: root.chat ? root.chat.toast : ""
                font.family: DaxelTheme.captionFont.family
                font.pointSize: DaxelTheme.captionFont.pointSize
                font.weight: DaxelTheme.captionFont.weight
                font.letterSpacing: 0.2
                color: DaxelTheme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
        }
        Repeater {
            model: root.chat && root.chat.toast.length === 0 ? root.chat.hints : []
            delegate: Text {
                required property string modelData
                objectName: "hint"
                text: modelData
                font.family: DaxelTheme.captionFont.family
                font.pointSize: DaxelTheme.captionFont.pointSize
                font.weight: DaxelTheme.captionFont.weight
                font.letterSpacing: 0.2
                color: DaxelTheme.tertiaryText
                Accessible.ignored: true
            }
        }
    }
}
