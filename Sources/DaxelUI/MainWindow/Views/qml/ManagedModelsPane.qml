import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Models pane when the maker's hosted models are used: nothing to set up, and whether
// captured text is sent now.
SettingsPaneForm {
    id: pane
    objectName: "managedModelsPane"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    SettingsCard {
        title: wording.forDisplay("Models")
        Text {
            text: "✔ " + wording.forDisplay("Daxel is ready")
            font.pixelSize: MainWindowStyle.body.pixelSize
            font.weight: Font.DemiBold
            color: MainWindowStyle.primary
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: wording.forDisplay("Answers, writing and memory run on Daxel's own models. There's no API key or provider to set up, and nothing to pay for here.")
            color: MainWindowStyle.secondaryText
            font: MainWindowStyle.body
        }
        SettingsValueRow { objectName: "managed.sent"; label: wording.forDisplay("Sent to Daxel"); value: pane.state.sentToDaxel || "" }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: wording.forDisplay("Only the text needed for a task is sent, and only while cloud processing is on. You can turn it off in Privacy; Daxel then stops answering.")
            color: MainWindowStyle.secondaryText
            font: MainWindowStyle.secondary
        }
    }
}
