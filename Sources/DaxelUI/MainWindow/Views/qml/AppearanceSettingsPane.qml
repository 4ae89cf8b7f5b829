import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Appearance pane: how the desktop's appearance and display settings stand, with links to
// the desktop's settings. It changes nothing itself.
SettingsPaneForm {
    id: pane
    objectName: "appearanceSettingsPane"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    // Where no settings program opened: what to change, and where, in the window itself.
    component SettingsNote: Text {
        visible: text !== ""
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font: MainWindowStyle.secondary
        color: MainWindowStyle.primary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    SettingsCard {
        title: wording.forDisplay("Windows")
        footer: wording.forDisplay("This window follows the system appearance. The daxel is always dark, because it continues the hardware cutout.")
        SettingsValueRow { objectName: "appearance.scheme"; label: wording.forDisplay("Appearance"); value: pane.state.appearance || "" }
        SettingsValueRow { objectName: "appearance.source"; label: wording.forDisplay("Found in"); value: pane.state.appearanceSource || "" }
        Button {
            objectName: "appearance.open"
            flat: true
            text: wording.forDisplay("Change in System Settings…")
            font: MainWindowStyle.body
            onClicked: pane.model.openAppearance()
        }
        SettingsNote { objectName: "appearance.openNote"; text: pane.state.appearanceNote || "" }
    }
    SettingsCard {
        title: wording.forDisplay("Accessibility")
        footer: wording.forDisplay("The daxel, Rader Ivadev and this window all honor these settings.")
        Layout.bottomMargin: 80
        SettingsValueRow { objectName: "appearance.motion"; label: wording.forDisplay("Reduce motion"); value: pane.state.reduceMotion || "" }
        SettingsValueRow { objectName: "appearance.transparency"; label: wording.forDisplay("Reduce transparency"); value: pane.state.reduceTransparency || "" }
        SettingsValueRow { objectName: "appearance.contrast"; label: wording.forDisplay("Increase contrast"); value: pane.state.increaseContrast || "" }
        Button {
            objectName: "appearance.openAccessibility"
            flat: true
            text: wording.forDisplay("Change in Accessibility Settings…")
            font: MainWindowStyle.body
            onClicked: pane.model.openAccessibility()
        }
        SettingsNote { objectName: "appearance.openAccessibilityNote"; text: pane.state.accessibilityNote || "" }
    }
}
