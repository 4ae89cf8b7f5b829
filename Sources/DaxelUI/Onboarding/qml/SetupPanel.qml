import QtQuick
import QtQuick.Controls.Basic
import "qrc:/qt-project.org/imports/DaxelStyle/PressAction.js" as PressAction
import "Theme.js" as Theme

// The setup stage: the greeting, the Accessibility and dictation-key cards, Continue and
// Sign out (where there is an account to sign out of). Texts that name keys or the computer
// go through `wording`. Every gap is padding of the item below it.
Column {
    id: panel
    property bool active: true
    width: 360

    SystemPalette { id: palette }

    Header {
        title: setup.permissionTitle
        subtitle: "One quick thing, then you're ready."
    }
    SetupRow {
        objectName: "accessibilityRow"
        symbol: "checkmark.shield"
        title: "See what's on your screen"
        detail: "corvan-daxel reads the text in the app you're using to build your memory. It needs Accessibility, and only that."
        done: setup.isAccessibilityTrusted
        OutlineButton {
            objectName: "allowAccessibility"
            width: 150
            text: "Allow in Settings"
            onClicked: setup.requestAccessibility()
        }
    }
    SetupRow {
        objectName: "dictationRow"
        symbol: "mic"
        title: "Dictate with a key (optional)"
        detail: setup.dictationDetail
        done: setup.isInputMonitoringGranted
        OutlineButton {
            objectName: "allowInputMonitoring"
            width: 150
            text: "Allow in Settings"
            onClicked: setup.requestInputMonitoring()
        }
    }
    Item {
        width: panel.width
        height: errorText.height + 8
        visible: setup.hasError
        Text {
            id: errorText
            objectName: "setupError"
            y: 8
            width: panel.width
            text: setup.error
            font.pixelSize: 13
            color: Theme.orange
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
    Item {
        width: panel.width
        height: continueButton.height + 22
        PrimaryButton {
            id: continueButton
            objectName: "continueButton"
            y: 22
            width: panel.width
            text: "Continue"
            enabled: !setup.isFinishing
            onClicked: setup.finish()
        }
    }
    Item {
        width: panel.width
        height: note.height + 8
        Text {
            id: note
            objectName: "accessibilityNote"
            y: 8
            width: panel.width
            text: setup.accessibilityNote
            font.pixelSize: 12
            color: Theme.tertiary(palette)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
    // Without an account service and nobody signed in there is nothing to sign out of.
    Item {
        width: panel.width
        height: signOut.height + 14
        visible: setup.showsSignOut
        Button {
            id: signOut
            objectName: "signOutButton"
            Accessible.onPressAction: PressAction.click(signOut)
            y: 14
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            padding: 0
            background: null
            contentItem: Text {
                text: "Sign out"
                font.pixelSize: 12
                color: Theme.tertiary(palette)
            }
            onClicked: setup.signOut()
        }
    }

    // Continue is the window's default button: Return presses it unless the model finishes.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: panel.active && continueButton.enabled
        onActivated: setup.finish()
    }
}
