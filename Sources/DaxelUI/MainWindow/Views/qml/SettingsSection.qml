import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Settings section: the pane picker, a divider and the pane shown, with the settings
// model's message or error in a banner over the bottom edge.
Item {
    id: section
    objectName: "settingsSection"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})
    // Where a section opened from elsewhere gives the keys: the pane, after its picker.
    readonly property Item focusStart: paneLoader

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PanePicker {
            objectName: "settingsPanePicker"
            Layout.fillWidth: true
            selection: section.state.pane || ""
            panes: section.state.panes || []
            onSelect: (pane) => section.model.pick(pane)
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }
        Loader {
            id: paneLoader
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: ({
                models: modelsPane, managed: managedPane, general: generalPane, shortcuts: shortcutsPane,
                dictation: dictationPane, appearance: appearancePane, about: aboutPane
            })[section.state.view] || placeholderPane
        }
    }

    StatusBanner {
        objectName: "settingsBanner"
        anchors.bottom: parent.bottom
        message: section.state.message || ""
        error: section.state.error || ""
        onDismiss: section.model.dismiss()
    }

    Component {
        id: modelsPane
        ModelSettingsView { model: section.model }
    }
    Component { id: managedPane; ManagedModelsPane { model: section.model.paneModel } }
    Component { id: generalPane; GeneralSettingsPane { model: section.model.paneModel } }
    Component { id: shortcutsPane; ShortcutSettingsView { model: section.model.paneModel } }
    Component { id: dictationPane; DictationSettingsPane { model: section.model.paneModel } }
    Component { id: appearancePane; AppearanceSettingsPane { model: section.model.paneModel } }
    Component { id: aboutPane; AboutPane { model: section.model.paneModel } }
    Component {
        id: placeholderPane
        Item {
            CardSurface {
                objectName: "settingsPanePlaceholder"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 20
                Column {
                    width: parent.width
                    spacing: 8
                    CardHeader { title: section.state.placeholderTitle || ""; symbol: "" }
                }
            }
        }
    }
}
