import QtQuick
import QtQuick.Controls.Basic
import "qrc:/qt-project.org/imports/DaxelStyle/PressAction.js" as PressAction
import "Theme.js" as Theme

// The account stage: sign in or create an account with e-mail and password, or through the
// browser. Every gap is padding of the item below it.
Column {
    id: panel
    property bool active: true
    readonly property bool signUp: setup.signUpMode
    width: 360

    SystemPalette { id: palette }

    component Gap: Item { width: panel.width }

    Header {
        title: panel.signUp ? "Create your account" : "Welcome to corvan-daxel"
        subtitle: panel.signUp ? "It takes a minute. We'll email you a link to confirm."
                               : wording.forDisplay("Sign in to start. Your memory stays on your Mac.")
    }

    OutlineButton {
        id: google
        objectName: "googleButton"
        width: panel.width
        enabled: setup.isAvailable
        onClicked: setup.pressGoogle()
        contentItem: Item {
            implicitHeight: googleRow.implicitHeight
            Row {
                id: googleRow
                anchors.centerIn: parent
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !setup.isGoogleWaiting
                    text: "G"
                    font.pixelSize: 15
                    font.bold: true
                    color: google.palette.windowText
                }
                BusyIndicator {
                    objectName: "googleSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: setup.isGoogleWaiting
                    running: visible
                    width: 16
                    height: 16
                    padding: 0
                }
                Text {
                    objectName: "googleLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: setup.isGoogleWaiting ? "Finish in your browser\u2026 (cancel)" : "Continue with Google"
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: google.palette.windowText
                }
            }
        }
    }

    Item {
        width: panel.width
        height: divider.height + 32
        Row {
            id: divider
            y: 16
            spacing: 8
            readonly property real line: (panel.width - orText.width - 2 * spacing) / 2
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: divider.line
                height: 1
                color: Theme.primary(palette, 0.12)
            }
            Text {
                id: orText
                text: "or"
                font.pixelSize: 12
                color: Theme.tertiary(palette)
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: divider.line
                height: 1
                color: Theme.primary(palette, 0.12)
            }
        }
    }

    Column {
        width: panel.width
        spacing: 10
        Row {
            visible: panel.signUp
            spacing: 10
            Field {
                objectName: "firstNameField"
                width: (panel.width - 10) / 2
                title: "First name"
                text: setup.firstName
                onTextEdited: setup.firstName = text
            }
            Field {
                objectName: "lastNameField"
                width: (panel.width - 10) / 2
                title: "Last name"
                text: setup.lastName
                onTextEdited: setup.lastName = text
            }
        }
        Field {
            objectName: "emailField"
            width: panel.width
            title: "Email"
            text: setup.email
            onTextEdited: setup.email = text
        }
        Field {
            objectName: "passwordField"
            width: panel.width
            title: "Password"
            secure: true
            text: setup.password
            onTextEdited: setup.password = text
            onSubmitted: setup.submit()
        }
    }

    Item {
        width: panel.width
        height: errorText.height + 12
        visible: setup.hasError
        Text {
            id: errorText
            objectName: "signInError"
            y: 12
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
        height: noticeText.height + 12
        visible: setup.hasNotice
        Text {
            id: noticeText
            objectName: "signInNotice"
            y: 12
            width: panel.width
            text: setup.notice
            font.pixelSize: 13
            color: Theme.secondary(palette)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Item {
        width: panel.width
        height: primary.height + 16
        PrimaryButton {
            id: primary
            objectName: "primaryButton"
            y: 16
            width: panel.width
            text: panel.signUp ? "Create account" : "Sign in"
            // Without an account service there is nothing to sign in to.
            enabled: setup.canSubmit && setup.isAvailable
            onClicked: setup.submit()
        }
    }

    Item {
        width: panel.width
        height: switchRow.height + 16
        Row {
            id: switchRow
            y: 16
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4
            Text {
                text: panel.signUp ? "Already have an account?" : "New here?"
                font.pixelSize: 13
                color: Theme.secondary(palette)
            }
            Button {
                id: modeSwitch
                objectName: "modeSwitch"
                Accessible.onPressAction: PressAction.click(modeSwitch)
                flat: true
                padding: 0
                background: null
                contentItem: Text {
                    text: panel.signUp ? "Sign in" : "Create an account"
                    font.pixelSize: 13
                    font.underline: true
                    color: palette.windowText
                }
                onClicked: setup.signUpMode = !panel.signUp
            }
        }
    }

    Item {
        width: panel.width
        height: forgot.height + 8
        visible: !panel.signUp
        Button {
            id: forgot
            objectName: "forgotPassword"
            Accessible.onPressAction: PressAction.click(forgot)
            y: 8
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            padding: 0
            background: null
            contentItem: Text {
                text: "Forgot password?"
                font.pixelSize: 12
                color: Theme.tertiary(palette)
            }
            onClicked: setup.forgotPassword()
        }
    }

    Item {
        width: panel.width
        height: unavailable.height + 12
        visible: !setup.isAvailable
        Text {
            id: unavailable
            objectName: "unavailableNote"
            y: 12
            width: panel.width
            text: setup.unavailableNote
            font.pixelSize: 12
            color: Theme.orange
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // The primary button is the window's default button: Return presses it while it is enabled.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: panel.active && primary.enabled
        onActivated: setup.submit()
    }
}
