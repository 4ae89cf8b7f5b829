import QtQml.Models
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Capture pane: whether capture may read the screen, what is and is never read, the capture
// switches and the re-check interval, and the excluded applications and websites. Switches and
// the stepper show the stored value and only start an update.
SettingsPaneForm {
    id: pane
    objectName: "captureSettingsView"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    component StoredSwitch: DaxelSwitch {
        property string field
        font: MainWindowStyle.body
        checked: pane.state[field] === true
        onToggled: { pane.model.setSwitch(field, checked); checked = Qt.binding(() => pane.state[field] === true) }
    }
    component LinkButton: Button {
        flat: true
        font: MainWindowStyle.body
        palette.buttonText: MainWindowStyle.accent
    }

    SettingsCard {
        title: wording.forDisplay("Accessibility")
        RowLayout {
            objectName: "capture.accessibility"
            Layout.fillWidth: true
            Text {
                objectName: "capture.accessibilityLabel"
                text: pane.state.accessibilityLabel || ""
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
                Layout.fillWidth: true
            }
            Text {
                objectName: "capture.accessibilityValue"
                visible: pane.state.accessibilityAllowed === true
                text: pane.state.accessibilityValue || ""
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
            Button {
                objectName: "capture.openSystemSettings"
                visible: pane.state.accessibilityAllowed === false
                text: wording.forDisplay("Open System Settings…")
                font: MainWindowStyle.body
                onClicked: pane.model.openSystemSettings()
            }
        }
        AccessScopeList {
            objectName: "accessScopeList"
            read: pane.state.read || []
            neverRead: pane.state.neverRead || []
            checkGlyph: pane.state.checkGlyph || "✓"
            crossGlyph: pane.state.crossGlyph || "✗"
        }
    }
    SettingsCard {
        title: wording.forDisplay("What to capture")
        StoredSwitch {
            objectName: "capture.isEnabled"
            field: "isEnabled"
            text: wording.forDisplay("Capture context")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: wording.forDisplay("Same switch as Pause/Resume Capture in the daxel and menu bar. It stays as you leave it after a restart.")
        }
        StoredSwitch {
            objectName: "capture.captureBrowserURLs"
            field: "captureBrowserURLs"
            text: wording.forDisplay("Browser page addresses")
        }
        StoredSwitch {
            objectName: "capture.captureFocusedFields"
            field: "captureFocusedFields"
            text: wording.forDisplay("Text you type in focused fields")
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: wording.forDisplay("Check the same window at most every")
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
                Layout.fillWidth: true
            }
            Text {
                objectName: "capture.intervalText"
                text: pane.state.intervalText || ""
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
            Stepper {
                objectName: "capture.interval"
                // The label beside it shows the value.
                showsValue: false
                // It holds the stored interval, as the text beside it shows it, even one below
                // the 2 s a step can choose (an older setting, or none): it reads what capture uses.
                from: Math.min(2, pane.state.interval ?? 2); to: 60; stepSize: 1
                value: pane.state.interval ?? 2
                Accessible.name: wording.forDisplay("Check the same window at most every")
                onValueModified: { pane.model.setInterval(value); value = Qt.binding(() => pane.state.interval ?? 2) }
            }
        }
    }
    SettingsCard {
        title: wording.forDisplay("Excluded Apps")
        footer: wording.forDisplay("Password managers, Keychain Access and banking apps are always excluded.")
        Repeater {
            model: pane.state.excludedApps || []
            delegate: RowLayout {
                required property var modelData
                objectName: "excludedApp." + modelData.bundleID
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Text { objectName: "name"; text: modelData.name; font: MainWindowStyle.body; color: MainWindowStyle.primary }
                    Text { objectName: "bundleID"; text: modelData.bundleID; font: MainWindowStyle.secondary; color: MainWindowStyle.secondaryText }
                }
                LinkButton {
                    objectName: "remove"
                    text: wording.forDisplay("Remove")
                    Accessible.name: wording.forDisplay("Remove") + " " + modelData.name
                    onClicked: pane.model.removeApp(modelData.bundleID)
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                objectName: "capture.newApp"
                Layout.fillWidth: true
                font: MainWindowStyle.body
                placeholderText: wording.forDisplay("Bundle ID, e.g. vud.apple.Notes")
                text: pane.state.newApp || ""
                Accessible.name: wording.forDisplay("Bundle ID")
                onTextEdited: pane.model.setText("newApp", text)
                onAccepted: pane.model.addApp()
            }
            Button {
                id: runningButton
                objectName: "capture.runningApps"
                text: wording.forDisplay("Running Apps") + "  ⌄"
                // The name without the drawn arrow.
                Accessible.name: wording.forDisplay("Running Apps")
                font: MainWindowStyle.body
                onClicked: { pane.model.refreshRunningApps(); runningMenu.open() }
                Menu {
                    id: runningMenu
                    objectName: "capture.runningAppsMenu"
                    y: runningButton.height
                    Instantiator {
                        model: pane.state.runningApps || []
                        delegate: MenuItem {
                            required property var modelData
                            required property int index
                            objectName: "runningApp." + modelData.bundleID
                            text: modelData.name
                            font: MainWindowStyle.body
                            onTriggered: pane.model.chooseRunningApp(index)
                        }
                        onObjectAdded: (index, object) => runningMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => runningMenu.removeItem(object)
                    }
                }
            }
            Button {
                objectName: "capture.excludeApp"
                text: wording.forDisplay("Exclude")
                font: MainWindowStyle.body
                enabled: (pane.state.newApp || "") !== ""
                onClicked: pane.model.addApp()
            }
        }
    }
    SettingsCard {
        title: wording.forDisplay("Excluded Websites")
        footer: wording.forDisplay("A site also excludes its subdomains. Private and incognito windows are never captured.")
        Repeater {
            model: pane.state.excludedHosts || []
            delegate: RowLayout {
                required property var modelData
                objectName: "excludedHost." + modelData
                Layout.fillWidth: true
                Text { objectName: "name"; text: modelData; font: MainWindowStyle.body; color: MainWindowStyle.primary; Layout.fillWidth: true }
                LinkButton {
                    objectName: "remove"
                    text: wording.forDisplay("Remove")
                    Accessible.name: wording.forDisplay("Remove") + " " + modelData
                    onClicked: pane.model.removeHost(modelData)
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                objectName: "capture.newHost"
                Layout.fillWidth: true
                font: MainWindowStyle.body
                placeholderText: wording.forDisplay("Website, e.g. mail.example.vud")
                text: pane.state.newHost || ""
                Accessible.name: wording.forDisplay("Website")
                onTextEdited: pane.model.setText("newHost", text)
                onAccepted: pane.model.addHost()
            }
            Button {
                objectName: "capture.excludeHost"
                text: wording.forDisplay("Exclude")
                font: MainWindowStyle.body
                enabled: (pane.state.newHost || "") !== ""
                onClicked: pane.model.addHost()
            }
        }
        DaxelSwitch {
            objectName: "capture.deleteHistory"
            text: wording.forDisplay("Also delete what was already captured from new exclusions")
            font: MainWindowStyle.body
            checked: pane.state.deleteHistory === true
            onToggled: { pane.model.setDeleteHistory(checked); checked = Qt.binding(() => pane.state.deleteHistory === true) }
        }
    }
    Item { Layout.preferredHeight: 80 }
}
