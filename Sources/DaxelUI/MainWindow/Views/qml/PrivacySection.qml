import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Privacy & Data section: the pane picker, a divider and the pane shown, with the settings
// model's message or error in a banner over the bottom edge.
Item {
    id: section
    objectName: "privacySection"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        PanePicker {
            objectName: "privacyPanePicker"
            Layout.fillWidth: true
            selection: section.state.pane || ""
            panes: section.state.panes || []
            onSelect: (pane) => section.model.pick(pane)
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: ({
                exclusions: capturePane, permissions: permissionsPane, ledger: ledgerPane, export_and_wipe: dataPane
            })[section.state.pane] || null
        }
    }

    StatusBanner {
        objectName: "privacyBanner"
        anchors.bottom: parent.bottom
        message: section.state.message || ""
        error: section.state.error || ""
        onDismiss: section.model.dismiss()
    }

    Component { id: capturePane; CaptureSettingsView { model: section.model.paneModel } }
    Component { id: permissionsPane; PermissionsPane { model: section.model.paneModel } }
    Component { id: ledgerPane; LedgerPane { model: section.model.paneModel } }
    Component { id: dataPane; DataSettingsView { model: section.model.paneModel } }
}
