import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Dictation pane: the key and how it works, the Input Monitoring hint, the Fn note, the
// speech engine with the Parakeet model's state, the language and the two text switches. Every
// control shows the stored value and saves its change at once.
SettingsPaneForm {
    id: pane
    objectName: "dictationSettingsPane"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})
    readonly property var parakeet: state.parakeet || ({})

    component StoredSwitch: DaxelSwitch {
        property string field
        font: MainWindowStyle.body
        checked: pane.state[field] === true
        onToggled: { pane.model.setSwitch(field, checked); checked = Qt.binding(() => pane.state[field] === true) }
    }
    component StoredChoice: RowLayout {
        id: choice
        property string field
        property string label
        property alias choices: box.model
        Label { text: choice.label; font: MainWindowStyle.body; Layout.fillWidth: true }
        ComboBox {
            id: box
            objectName: "dictation." + choice.field
            Layout.preferredWidth: 260
            font: MainWindowStyle.body
            currentIndex: pane.state[choice.field] || 0
            Accessible.name: choice.label
            indicator: Text {
                x: parent.width - width - 8
                anchors.verticalCenter: parent.verticalCenter
                text: "⌄"
                color: MainWindowStyle.secondaryText
            }
            onActivated: (index) => {
                pane.model.choose(choice.field, index)
                currentIndex = Qt.binding(() => pane.state[choice.field] || 0)
            }
        }
    }

    SettingsCard {
        title: wording.forDisplay("Dictate anywhere")
        footer: pane.state.footer || ""
        enabled: pane.state.hasService === true
        StoredSwitch { objectName: "dictation.enabled"; field: "enabled"; text: wording.forDisplay("Voice dictation") }
        RowLayout {
            Label { text: wording.forDisplay("How it works"); font: MainWindowStyle.body; Layout.fillWidth: true }
            Repeater {
                model: pane.state.modes || []
                delegate: SegmentButton {
                    required property string modelData
                    required property int index
                    objectName: "dictation.mode." + index
                    text: modelData
                    Layout.minimumWidth: implicitWidth
                    checked: pane.state.mode === index
                    onClicked: { pane.model.choose("mode", index); checked = Qt.binding(() => pane.state.mode === index) }
                }
            }
        }
        StoredChoice { field: "key"; label: wording.forDisplay("Dictation key"); choices: pane.state.keys || [] }
    }
    SettingsCard {
        objectName: "dictation.inputMonitoring"
        visible: pane.state.hasInputMonitoring === false
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    text: "⚠ " + wording.forDisplay("Allow Input Monitoring")
                    color: MainWindowStyle.error
                    font: MainWindowStyle.body
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: wording.forDisplay("macOS only lets corvan-daxel hear the dictation key once Input Monitoring is on for it. Turn on corvan-daxel in the list; it works right away.")
                    color: MainWindowStyle.secondaryText
                    font: MainWindowStyle.body
                }
            }
            Button {
                objectName: "dictation.allow"
                Layout.alignment: Qt.AlignTop
                text: wording.forDisplay("Allow…")
                font: MainWindowStyle.body
                onClicked: pane.model.allowInputMonitoring()
            }
        }
    }
    SettingsCard {
        objectName: "dictation.fnNote"
        // Where the advice has no counterpart on this desktop its text is empty, and so is the card.
        visible: pane.state.fnNote === true && fnNoteText.text !== ""
        Text {
            id: fnNoteText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: wording.forDisplay("If pressing Fn opens the emoji picker or Apple's own dictation, set “Press 🌐 key to” to “Do Nothing” in System Settings › Keyboard.")
            color: MainWindowStyle.secondaryText
            font: MainWindowStyle.body
        }
    }
    SettingsCard {
        title: wording.forDisplay("Speech recognition")
        footer: wording.forDisplay("Both engines run on this Mac: your voice is never uploaded. Apple's needs the Microphone and Speech Recognition permissions.")
        StoredChoice { field: "engine"; label: wording.forDisplay("Speech engine"); choices: pane.state.engines || [] }
        Text {
            objectName: "dictation.engineDetail"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: pane.state.engineDetail || ""
            font: MainWindowStyle.secondary
            color: MainWindowStyle.secondaryText
        }
        RowLayout {
            objectName: "dictation.model"
            visible: pane.state.showsModel === true
            Layout.fillWidth: true
            spacing: 8
            Text {
                visible: pane.parakeet.kind === "notDownloaded"
                text: wording.forDisplay("Parakeet needs a one-time 480 MB download.")
                color: MainWindowStyle.secondaryText
                font: MainWindowStyle.body
            }
            ProgressBar {
                id: progress
                objectName: "dictation.progress"
                visible: pane.parakeet.kind === "downloading"
                Layout.maximumWidth: 180
                Layout.preferredWidth: 180
                implicitHeight: 6
                from: 0; to: 1
                value: pane.parakeet.fraction || 0
                // Drawn plainly (the style's bar is an image).
                background: Rectangle { radius: 3; color: MainWindowStyle.separator }
                contentItem: Item {
                    Rectangle {
                        width: progress.visualPosition * parent.width
                        height: parent.height
                        radius: 3
                        color: MainWindowStyle.primary
                    }
                }
            }
            Text {
                objectName: "dictation.progressText"
                visible: pane.parakeet.kind === "downloading"
                text: pane.parakeet.text || ""
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }
            Text {
                visible: pane.parakeet.kind === "ready"
                text: "✔ " + wording.forDisplay("Parakeet is ready")
                color: "#34c759"
                font: MainWindowStyle.body
            }
            Text {
                visible: pane.parakeet.kind === "failed"
                Layout.fillWidth: true
                maximumLineCount: 2
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                text: pane.parakeet.message || ""
                color: MainWindowStyle.error
                font: MainWindowStyle.body
            }
            Item { Layout.fillWidth: true; visible: pane.parakeet.kind !== "failed" }
            Button {
                objectName: "dictation.download"
                visible: pane.parakeet.kind === "notDownloaded" || pane.parakeet.kind === "failed"
                text: pane.parakeet.kind === "failed" ? wording.forDisplay("Try again") : wording.forDisplay("Download")
                font: MainWindowStyle.body
                onClicked: pane.model.download()
            }
        }
        StoredChoice { field: "language"; label: wording.forDisplay("Language"); choices: pane.state.languages || [] }
    }
    SettingsCard {
        title: wording.forDisplay("Text")
        StoredSwitch { objectName: "dictation.tidiesText"; field: "tidiesText"; text: wording.forDisplay("Capitalize and punctuate") }
        StoredSwitch { objectName: "dictation.playsSounds"; field: "playsSounds"; text: wording.forDisplay("Play a soft sound when it starts and stops") }
    }
    Text {
        objectName: "dictation.error"
        visible: (pane.state.error || "") !== ""
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: pane.state.error || ""
        color: MainWindowStyle.error
        font: MainWindowStyle.body
    }
    Item { Layout.preferredHeight: 80 }
}
