import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// Try it: what to write, for whom and in which kind, the write button and the draft's card.
ColumnLayout {
    id: tryIt
    objectName: "voiceTryIt"
    property QtObject model: null
    property var page: ({})
    readonly property var result: page.result || ({})
    spacing: 10

    Text {
        text: wording.forDisplay("Try it").toUpperCase()
        font: MainWindowStyle.cardTitle
        color: MainWindowStyle.secondaryText
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        TextField {
            id: instruction
            objectName: "tryInstruction"
            Layout.fillWidth: true
            text: tryIt.page.tryInstruction || ""
            placeholderText: wording.forDisplay("What should the message say? e.g. tell Nora I'll send the deck after lunch")
            Accessible.name: placeholderText
            font: MainWindowStyle.body
            onTextEdited: tryIt.model.setTryInstruction(text)
            // Return writes whatever the button's state.
            onAccepted: tryIt.model.tryWrite()
        }
        Button {
            objectName: "tryWrite"
            enabled: tryIt.page.canWrite === true
            text: tryIt.page.isWriting ? "" : wording.forDisplay("Write it")
            font: MainWindowStyle.body
            onClicked: tryIt.model.tryWrite()
            BusyIndicator {
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: tryIt.page.isWriting === true
                running: visible
            }
        }
        Shortcut {
            sequence: "Ctrl+Return"
            enabled: tryIt.visible && tryIt.page.canWrite === true
            onActivated: tryIt.model.tryWrite()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        WritingPicker {
            objectName: "tryRegister"
            Layout.maximumWidth: 170
            Layout.preferredWidth: 170
            model: tryIt.page.tryRegisters || []
            textRole: "title"
            valueRole: "value"
            font: MainWindowStyle.body
            Accessible.name: wording.forDisplay("Kind")
            currentIndex: {
                const all = tryIt.page.tryRegisters || []
                for (let i = 0; i < all.length; ++i) if (all[i].value === tryIt.page.tryRegister) return i
                return 0
            }
            onActivated: (index) => tryIt.model.setTryRegister(tryIt.page.tryRegisters[index].value)
        }
        TextField {
            objectName: "tryAudience"
            Layout.maximumWidth: 200
            Layout.preferredWidth: 200
            text: tryIt.page.tryAudience || ""
            placeholderText: wording.forDisplay("To (optional)")
            font: MainWindowStyle.body
            onTextEdited: tryIt.model.setTryAudience(text)
        }
        Item { Layout.fillWidth: true }
    }
    RowLayout {
        objectName: "tryError"
        visible: (tryIt.page.tryError || "") !== ""
        spacing: 6
        WritingGlyph { name: "exclamationmark.triangle"; color: MainWindowStyle.error }
        Text {
            Layout.fillWidth: true
            text: tryIt.page.tryError || ""
            textFormat: Text.PlainText
            font: MainWindowStyle.secondary
            color: MainWindowStyle.error
            wrapMode: Text.Wrap
        }
    }
    Rectangle {
        objectName: "tryResult"
        visible: tryIt.page.hasResult === true
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 24
        radius: 10
        color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.05)
        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            TextEdit {
                objectName: "tryDraftText"
                Layout.fillWidth: true
                text: tryIt.result.text || ""
                textFormat: TextEdit.PlainText
                Accessible.name: text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                RowLayout {
                    visible: tryIt.result.usedVoice === true
                    spacing: 4
                    WritingGlyph {
                        objectName: "tryMatchSymbol"
                        name: tryIt.result.good ? "checkmark.seal" : "exclamationmark.circle"
                        color: tryIt.result.good ? MainWindowStyle.secondaryText : MainWindowStyle.error
                    }
                    Text {
                        objectName: "tryMatch"
                        text: tryIt.result.match || ""
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: MainWindowStyle.secondary
                        color: tryIt.result.good ? MainWindowStyle.secondaryText : MainWindowStyle.error
                    }
                    Text {
                        visible: tryIt.result.repaired === true
                        text: wording.forDisplay("adjusted once")
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.tertiaryText
                    }
                }
                Text {
                    objectName: "tryPlainDraft"
                    visible: tryIt.result.usedVoice !== true
                    text: wording.forDisplay("No messages learned yet, so this is a plain draft.")
                    font: MainWindowStyle.secondary
                    color: MainWindowStyle.secondaryText
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "tryCopy"
                    flat: true
                    font: MainWindowStyle.secondary
                    text: tryIt.page.copied ? wording.forDisplay("Copied") : wording.forDisplay("Copy")
                    onClicked: tryIt.model.copyDraft()
                }
            }
            Text {
                objectName: "tryFixes"
                visible: (tryIt.result.fixes || "") !== ""
                Layout.fillWidth: true
                text: tryIt.result.fixes || ""
                textFormat: Text.PlainText
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
                wrapMode: Text.Wrap
            }
        }
    }
}
