import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/Shared/qml"

// The About pane: the name and version, the data folder (revealed in the file manager), the
// store's figures once loaded, and how updates are installed.
SettingsPaneForm {
    id: pane
    objectName: "aboutPane"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    SettingsCard {
        RowLayout {
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 14
            CorvanelleMark { size: 40 }
            ColumnLayout {
                spacing: 2
                Text {
                    text: "corvan-daxel"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.primary
                }
                TextEdit {
                    objectName: "about.version"
                    readOnly: true
                    selectByMouse: true
                    text: pane.state.version || ""
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                }
            }
        }
    }
    SettingsCard {
        title: wording.forDisplay("On this Mac")
        RowLayout {
            Layout.fillWidth: true
            Label { text: wording.forDisplay("Data folder"); font: MainWindowStyle.body }
            Button {
                id: folder
                objectName: "about.dataFolder"
                Layout.fillWidth: true
                flat: true
                font: MainWindowStyle.body
                text: pane.state.dataFolder || ""
                Accessible.name: wording.forDisplay("Data folder") + " " + text
                contentItem: Text {
                    text: folder.text
                    font: folder.font
                    elide: Text.ElideMiddle
                    horizontalAlignment: Text.AlignRight
                    color: MainWindowStyle.primary
                }
                onClicked: pane.model.revealDataFolder()
            }
        }
        // Where the folder is, when no file manager showed it, with its path to copy.
        PathNotice {
            objectName: "about.revealNotice"
            partName: "about.revealNotice"
            visible: (pane.state.unrevealed || "") !== ""
            Layout.fillWidth: true
            color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.06)
            text: pane.state.unrevealedText || ""
            path: pane.state.unrevealed || ""
            font: MainWindowStyle.secondary
            textColor: MainWindowStyle.secondaryText
            pathColor: MainWindowStyle.primary
            actionColor: MainWindowStyle.accent
            onCopy: pane.model.copyUnrevealedPath()
            onDismiss: pane.model.dismissUnrevealed()
        }
        SettingsValueRow {
            objectName: "about.database"
            visible: pane.state.hasStatistics === true
            label: wording.forDisplay("Database"); value: pane.state.database || ""
        }
        SettingsValueRow {
            objectName: "about.captures"
            visible: pane.state.hasStatistics === true
            label: wording.forDisplay("Captures"); value: pane.state.captures || ""
        }
        SettingsValueRow {
            objectName: "about.memories"
            visible: pane.state.hasStatistics === true
            label: wording.forDisplay("Memories"); value: pane.state.memories || ""
        }
    }
    SettingsCard {
        Layout.bottomMargin: 80
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: wording.forDisplay("corvan-daxel has no automatic updater. Install new versions from the disk image you received.")
            color: MainWindowStyle.secondaryText
            font: MainWindowStyle.body
        }
    }
}
