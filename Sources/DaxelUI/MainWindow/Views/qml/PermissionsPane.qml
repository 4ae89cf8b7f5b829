import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Permissions pane: the Accessibility permission as capture sees it, the capture status with
// its toggle, the two cloud-processing switches, where model requests go right now and how long
// raw captures are kept. Every control shows the stored value and only starts an update.
SettingsPaneForm {
    id: pane
    objectName: "permissionsPane"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    SettingsCard {
        title: wording.forDisplay("Accessibility")
        footer: wording.forDisplay("Reading on-screen text, Rader Ivadev and inserting drafts all use Accessibility. Daxel never takes screenshots and never reads password fields.")
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "permissions.accessibility"
                Layout.fillWidth: true
                readonly property bool allowed: pane.state.accessibilityAllowed === true
                text: (pane.state.accessibilityGlyph || "") + "  " + (pane.state.accessibilityLabel || "")
                font: MainWindowStyle.body
                color: allowed ? MainWindowStyle.primary : MainWindowStyle.error
            }
            Button {
                objectName: "permissions.accessibilityButton"
                text: pane.state.accessibilityButton || ""
                flat: pane.state.accessibilityAllowed === true
                font: MainWindowStyle.body
                palette.buttonText: flat ? MainWindowStyle.accent : MainWindowStyle.primary
                onClicked: pane.model.accessibilityButton()
            }
        }
        // Where no settings program opened: what to change, and where.
        Text {
            objectName: "permissions.accessibilityNote"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: pane.state.accessibilityNote || ""
            font: MainWindowStyle.secondary
            color: MainWindowStyle.primary
        }
    }
    SettingsCard {
        title: wording.forDisplay("Capture")
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "permissions.captureTitle"
                Layout.fillWidth: true
                text: pane.state.captureTitle || ""
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
            }
            Button {
                objectName: "permissions.toggleCapture"
                text: pane.state.toggleTitle || ""
                font: MainWindowStyle.body
                onClicked: pane.model.toggleCapture()
            }
        }
        Text {
            objectName: "permissions.captureDetail"
            visible: (pane.state.detail || "") !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: pane.state.detail || ""
            font: MainWindowStyle.body
            color: MainWindowStyle.secondaryText
        }
    }
    SettingsCard {
        title: wording.forDisplay("AI Processing")
        footer: wording.forDisplay("When on, excerpts of captured text are sent to your active cloud provider to extract memories, answer questions, fill fields and draft text. Capture, search and storage always stay on this Mac. Every request is listed under Data Flow.")
        DaxelSwitch {
            objectName: "permissions.cloudProcessing"
            text: wording.forDisplay("Allow sending captured text to cloud AI")
            font: MainWindowStyle.body
            checked: pane.state.cloudProcessing === true
            onToggled: { pane.model.setCloudProcessing(checked); checked = Qt.binding(() => pane.state.cloudProcessing === true) }
        }
        DaxelSwitch {
            objectName: "permissions.confirmEachCloudSend"
            text: wording.forDisplay("Ask before each cloud request")
            font: MainWindowStyle.body
            enabled: pane.state.cloudProcessing === true
            checked: pane.state.confirmEachCloudSend === true
            onToggled: { pane.model.setConfirmEachCloudSend(checked); checked = Qt.binding(() => pane.state.confirmEachCloudSend === true) }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: wording.forDisplay("Right now")
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
                Layout.fillWidth: true
            }
            Text {
                objectName: "permissions.rightNow"
                text: (pane.state.rightNowGlyph || "") + "  " + (pane.state.rightNow || "")
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
                Accessible.name: pane.state.rightNow || ""
            }
        }
    }
    SettingsCard {
        title: wording.forDisplay("Retention")
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: wording.forDisplay("Keep raw captures")
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
                Layout.fillWidth: true
            }
            ComboBox {
                id: retention
                objectName: "permissions.retention"
                Layout.preferredWidth: 160
                model: pane.state.retentionOptions || []
                currentIndex: pane.state.retentionIndex === undefined ? -1 : pane.state.retentionIndex
                font: MainWindowStyle.body
                indicator: Text {
                    x: parent.width - width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "⌄"
                    color: MainWindowStyle.secondaryText
                }
                Accessible.name: wording.forDisplay("Keep raw captures")
                onActivated: (index) => {
                    pane.model.chooseRetention(index)
                    currentIndex = Qt.binding(() => pane.state.retentionIndex === undefined ? -1 : pane.state.retentionIndex)
                }
            }
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: wording.forDisplay("Older captures are deleted automatically. Memories that rely only on them go too.")
            font: MainWindowStyle.secondary
            color: MainWindowStyle.secondaryText
        }
    }
    Item { Layout.preferredHeight: 80 }
}
