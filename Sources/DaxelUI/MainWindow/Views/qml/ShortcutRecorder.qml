import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Daxel.Settings 1.0

// One global chord and the way to record a new one: the button starts recording (or ends it
// unchanged); while recording every key press goes to the recorder. "Clear" is offered only
// when allowed, with a chord, and not while recording. It shows the chord its owner passes in.
RowLayout {
    id: recorder
    property bool hasShortcut: false
    property int keyCode: 0
    property int modifiers: 0
    property bool allowsClearing: false
    property string name: ""
    readonly property bool recording: recording.recording
    signal changed(bool hasShortcut, int keyCode, int modifiers)
    spacing: 6

    ShortcutRecording {
        id: recording
        hasShortcut: recorder.hasShortcut
        keyCode: recorder.keyCode
        modifiers: recorder.modifiers
        allowsClearing: recorder.allowsClearing
        onRecorded: (code, mask) => recorder.changed(true, code, mask)
        onCleared: recorder.changed(false, 0, 0)
    }
    Button {
        objectName: "recorderButton"
        Layout.minimumWidth: 90
        text: recording.title
        font: MainWindowStyle.body
        highlighted: recording.recording
        Accessible.name: recorder.name !== "" ? recorder.name : text
        Accessible.description: recording.title
        onClicked: recording.press()
    }
    Button {
        objectName: "recorderClear"
        visible: recording.offersClear
        flat: true
        text: wording.forDisplay("Clear")
        font: MainWindowStyle.body
        Accessible.name: wording.forDisplay("Clear") + " " + recorder.name
        onClicked: recording.clear()
    }
}
