import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The General pane: the signed-in account, the user's name, the chat agent's models, lookups and
// screen switch, the daily model-call guide and the setup guide. Text fields save on Return only;
// switches and steppers show the stored value and save each change.
SettingsPaneForm {
    id: pane
    objectName: "generalSettingsPane"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    component SettingField: TextField {
        property string field
        Layout.fillWidth: true
        font: MainWindowStyle.body
        text: pane.state[field] || ""
        onTextEdited: pane.model.setText(field, text)
        onAccepted: pane.model.commit(field)
        // The hint in an empty field is heard with the field's name.
        Accessible.description: placeholderText
    }

    SettingsCard {
        objectName: "accountSection"
        visible: pane.state.hasAccount === true
        title: wording.forDisplay("Account")
        SettingsValueRow { label: wording.forDisplay("Signed in as"); value: pane.state.email || "" }
        SettingsValueRow { label: wording.forDisplay("Plan"); value: pane.state.plan || "" }
        Button {
            objectName: "general.signOut"
            text: wording.forDisplay("Sign out")
            font: MainWindowStyle.body
            palette.buttonText: MainWindowStyle.error
            onClicked: pane.model.signOut()
        }
    }
    SettingsCard {
        title: wording.forDisplay("You")
        footer: wording.forDisplay("Helps extraction tell your own messages apart from other people's. Press Return to save.")
        RowLayout {
            Label { text: wording.forDisplay("Your name"); font: MainWindowStyle.body; Layout.preferredWidth: 160 }
            SettingField {
                objectName: "general.name"
                field: "name"
                placeholderText: wording.forDisplay("Used so memories say “you”, not a stranger")
                Accessible.name: wording.forDisplay("Your name")
            }
        }
    }
    SettingsCard {
        title: wording.forDisplay("Agent Chat")
        footer: wording.forDisplay("Leave the models empty to use the provider's defaults. Each chat can switch to the stronger model from its header. Screen context follows your capture exclusions.")
        RowLayout {
            Label { text: wording.forDisplay("Default model"); font: MainWindowStyle.body; Layout.preferredWidth: 160 }
            SettingField {
                objectName: "general.defaultModel"
                field: "defaultModel"
                placeholderText: pane.state.defaultModelPlaceholder || ""
                Accessible.name: wording.forDisplay("Default model")
            }
        }
        RowLayout {
            Label { text: wording.forDisplay("Stronger model"); font: MainWindowStyle.body; Layout.preferredWidth: 160 }
            SettingField {
                objectName: "general.strongerModel"
                field: "strongerModel"
                placeholderText: pane.state.strongerModelPlaceholder || ""
                Accessible.name: wording.forDisplay("Stronger model")
            }
        }
        RowLayout {
            Label {
                text: wording.forDisplay("Memory lookups per answer") + "  " + (pane.state.lookups || 0)
                font: MainWindowStyle.body
                // The stepper beside it is named so and says its value itself.
                Accessible.ignored: true
            }
            Stepper {
                objectName: "general.lookups"
                // The label beside it shows the value.
                showsValue: false
                from: 1; to: 20; stepSize: 1
                value: pane.state.lookups || 1
                Accessible.name: wording.forDisplay("Memory lookups per answer")
                onValueModified: { pane.model.setLookups(value); value = Qt.binding(() => pane.state.lookups || 1) }
            }
            // The arrows beside the value they change.
            Item { Layout.fillWidth: true }
        }
        DaxelSwitch {
            objectName: "general.screenContext"
            text: wording.forDisplay("Let the agent see what's on screen")
            font: MainWindowStyle.body
            checked: pane.state.allowScreenContext === true
            onToggled: { pane.model.setAllowScreenContext(checked); checked = Qt.binding(() => pane.state.allowScreenContext === true) }
        }
    }
    SettingsCard {
        title: wording.forDisplay("Usage")
        footer: wording.forDisplay("The Dashboard compares today's model calls with this number. It's a guide: nothing is blocked when you pass it.")
        DaxelSwitch {
            objectName: "general.dailyGuide"
            text: wording.forDisplay("Show a daily model-call guide")
            font: MainWindowStyle.body
            checked: pane.state.dailyGuide === true
            onToggled: { pane.model.setDailyGuide(checked); checked = Qt.binding(() => pane.state.dailyGuide === true) }
        }
        RowLayout {
            visible: pane.state.dailyGuide === true
            Label {
                text: wording.forDisplay("Calls per day") + "  " + (pane.state.callsPerDay || 0)
                font: MainWindowStyle.body
            }
            Stepper {
                objectName: "general.callsPerDay"
                // The label beside it shows the value.
                showsValue: false
                from: 10; to: 5000; stepSize: 10
                value: pane.state.callsPerDay || 10
                Accessible.name: wording.forDisplay("Calls per day")
                onValueModified: { pane.model.setCallsPerDay(value); value = Qt.binding(() => pane.state.callsPerDay || 10) }
            }
            // The arrows beside the value they change.
            Item { Layout.fillWidth: true }
        }
    }
    SettingsCard {
        Button {
            objectName: "general.setupGuide"
            text: wording.forDisplay("Open the Setup Guide…")
            font: MainWindowStyle.body
            onClicked: pane.model.openSetupGuide()
        }
    }
    Text {
        objectName: "general.error"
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
