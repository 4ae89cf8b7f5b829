import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// The Your Voice page: the headline, the three switches, what was learned, the try-it draft and
// the user's messages, with the footer and the status banner.
Item {
    id: voice
    objectName: "yourVoice"
    property QtObject model: null
    property var page: ({})
    property bool confirmDeleteAll: false

    ScrollView {
        id: scroll
        objectName: "yourVoiceScroll"
        anchors.fill: parent
        anchors.bottomMargin: banner.height
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        Item {
            width: scroll.availableWidth
            implicitHeight: column.implicitHeight + 40
            ColumnLayout {
                id: column
                x: Math.max(20, (parent.width - width) / 2)
                y: 20
                width: Math.min(760, parent.width - 40)
                spacing: 18

                ColumnLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    Text {
                        text: wording.forDisplay("Your voice")
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        font.letterSpacing: -0.2
                        color: MainWindowStyle.primary
                    }
                    Text {
                        objectName: "voiceHeadline"
                        Layout.fillWidth: true
                        text: voice.page.headline || ""
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: MainWindowStyle.body
                        color: MainWindowStyle.secondaryText
                        wrapMode: Text.Wrap
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: toggles.implicitHeight
                    radius: 10
                    color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.05)
                    ColumnLayout {
                        id: toggles
                        width: parent.width
                        spacing: 0
                        VoiceToggleRow {
                            objectName: "voiceLearns"
                            title: wording.forDisplay("Learn how I write")
                            detail: wording.forDisplay("From messages you type in chat, email and social apps. Never from terminals, code editors, AI chats or passwords.")
                            value: voice.page.learns === true
                            onChanged: (on) => voice.model.setLearns(on)
                        }
                        Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }
                        VoiceToggleRow {
                            objectName: "voiceWrites"
                            title: wording.forDisplay("Write in my voice")
                            detail: wording.forDisplay("Rader Ivadev and the agent use what was learned when they write for you.")
                            value: voice.page.writes === true
                            onChanged: (on) => voice.model.setWrites(on)
                        }
                        Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }
                        VoiceToggleRow {
                            objectName: "voiceRepairs"
                            title: wording.forDisplay("Fix drafts that don't sound like me")
                            detail: wording.forDisplay("If a draft breaks your habits, such as a period you never use, it is rewritten once.")
                            value: voice.page.repairs === true
                            onChanged: (on) => voice.model.setRepairs(on)
                        }
                    }
                }

                VoiceLearned {
                    visible: voice.page.hasCorpus === true
                    Layout.fillWidth: true
                    model: voice.model
                    page: voice.page
                }
                VoiceTryIt {
                    visible: voice.page.hasCorpus === true
                    Layout.fillWidth: true
                    model: voice.model
                    page: voice.page
                }
                VoiceMessages {
                    visible: voice.page.hasCorpus === true
                    Layout.fillWidth: true
                    model: voice.model
                    page: voice.page
                    onDeleteEverything: voice.confirmDeleteAll = true
                }
                WritingEmptyState {
                    objectName: "voiceNothingLearned"
                    visible: voice.page.hasCorpus !== true
                    Layout.fillWidth: true
                    Layout.topMargin: 24
                    Layout.bottomMargin: 24
                    title: wording.forDisplay("Nothing learned yet")
                    description: wording.forDisplay("Keep writing as you normally do in Slack, WhatsApp, Mail and the web. Finished messages show up here, and what Daxel writes for you starts matching them.")
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    WritingGlyph { name: "lock"; color: MainWindowStyle.secondaryText }
                    Text {
                        objectName: "voiceFooter"
                        Layout.fillWidth: true
                        text: wording.forDisplay("Stored only on this Mac. When Daxel writes for you, a handful of these messages go to your AI provider with the request, and appear in the data-flow ledger.")
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    StatusBanner {
        id: banner
        objectName: "voiceBanner"
        anchors.bottom: parent.bottom
        message: voice.page.message || ""
        error: voice.page.error || ""
        onDismiss: voice.model.dismissVoiceMessage()
    }

    Dialog {
        id: deleteAllDialog
        objectName: "deleteAllDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: voice.confirmDeleteAll
        title: wording.forDisplay("Delete everything learned about how you write?")
        onClosed: voice.confirmDeleteAll = false
        Label {
            width: 380
            wrapMode: Text.Wrap
            text: wording.forDisplay("Your captured activity is not affected. Daxel will start learning again from new typing unless you turn learning off.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteAllConfirm"
                text: voice.page.deleteAllTitle || ""
                palette.buttonText: MainWindowStyle.error
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { voice.model.deleteAll(); deleteAllDialog.close() }
            }
            Button {
                text: wording.forDisplay("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: deleteAllDialog.close()
            }
        }
    }
}
