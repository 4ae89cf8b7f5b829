import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One capture in full: its title, its facts, the Exclude menu and Delete Capture…, and the
// captured text exactly as stored. Deleting and excluding ask first.
ScrollView {
    id: pane
    objectName: "sourceDetail"
    property QtObject adapter: null
    property var record: ({})
    property bool confirmDelete: false
    /// "app" or "site" while the exclusion's confirmation is open, else "".
    property string exclusion: ""
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    property string shownID: record.id || ""
    onShownIDChanged: { confirmDelete = false; exclusion = "" }

    ColumnLayout {
        width: pane.availableWidth - 40
        x: 20
        y: 20
        spacing: 12

        Text {
            objectName: "sourceTitle"
            Layout.fillWidth: true
            text: pane.record.title || ""
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: MainWindowStyle.primary
            wrapMode: Text.Wrap
        }
        GridLayout {
            objectName: "sourceFacts"
            columns: 2
            columnSpacing: 12
            rowSpacing: 4
            Repeater {
                model: pane.record.facts || []
                delegate: Text {
                    required property var modelData
                    required property int index
                    Layout.row: index
                    Layout.column: 0
                    text: modelData.label
                    font.pixelSize: 12
                    color: MainWindowStyle.secondaryText
                }
            }
            Repeater {
                model: pane.record.facts || []
                delegate: TextEdit {
                    required property var modelData
                    required property int index
                    objectName: "sourceFact_" + index
                    Layout.row: index
                    Layout.column: 1
                    Layout.fillWidth: true
                    text: modelData.value
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: modelData.selectable === true
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 12
                    color: MainWindowStyle.primary
                }
            }
        }
        RowLayout {
            Button {
                id: excludeButton
                objectName: "excludeMenuButton"
                text: wording.forDisplay("Exclude") + "  ⌄"
                // The name without the drawn arrow.
                Accessible.name: wording.forDisplay("Exclude")
                font: MainWindowStyle.secondary
                onClicked: excludeMenu.open()
                Menu {
                    id: excludeMenu
                    objectName: "excludeMenu"
                    y: excludeButton.height
                    MenuItem {
                        objectName: "excludeAppItem"
                        // The item's name on the accessibility bus; the label below draws it.
                        text: pane.record.excludeApp || ""
                        // Neither checkable nor a submenu: no indicator or arrow images.
                        indicator: null
                        arrow: null
                        contentItem: Text {
                            text: pane.record.excludeApp || ""
                            textFormat: Text.PlainText
                            font: MainWindowStyle.body
                            color: parent.enabled ? MainWindowStyle.primary : MainWindowStyle.tertiaryText
                            leftPadding: 8
                        }
                        enabled: pane.record.excludeAppEnabled === true
                        onTriggered: pane.exclusion = "app"
                    }
                    MenuItem {
                        objectName: "excludeSiteItem"
                        // The item's name on the accessibility bus; the label below draws it.
                        text: pane.record.excludeSite || ""
                        indicator: null
                        arrow: null
                        contentItem: Text {
                            text: pane.record.excludeSite || ""
                            textFormat: Text.PlainText
                            font: MainWindowStyle.body
                            color: parent.enabled ? MainWindowStyle.primary : MainWindowStyle.tertiaryText
                            leftPadding: 8
                        }
                        enabled: pane.record.excludeSiteEnabled === true
                        onTriggered: pane.exclusion = "site"
                    }
                }
            }
            Button {
                objectName: "deleteCaptureButton"
                text: wording.forDisplay("Delete Capture…")
                font: MainWindowStyle.secondary
                palette.buttonText: MainWindowStyle.error
                onClicked: pane.confirmDelete = true
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: captured.implicitHeight + 20
            radius: 8
            color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.06)
            TextEdit {
                id: captured
                objectName: "sourceText"
                Accessible.role: Accessible.EditableText
                Accessible.name: wording.forDisplay("Captured text")
                Accessible.readOnly: true
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                text: pane.record.text || ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: 12
                color: MainWindowStyle.primary
            }
        }
        Item { implicitHeight: 20 }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteCaptureDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: pane.confirmDelete
        title: wording.forDisplay("Delete this capture?")
        onClosed: pane.confirmDelete = false
        Label {
            width: 360
            wrapMode: Text.Wrap
            text: wording.forDisplay("Memories that rely only on this capture are removed too. Everything else is kept.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteCaptureConfirm"
                text: wording.forDisplay("Delete Capture")
                palette.buttonText: MainWindowStyle.error
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { pane.adapter.deleteCapture(); deleteDialog.close() }
            }
            Button {
                text: wording.forDisplay("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: deleteDialog.close()
            }
        }
    }

    Dialog {
        id: excludeDialog
        objectName: "excludeDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: pane.exclusion !== ""
        /// The target the dialog was opened for.
        readonly property string target: pane.exclusion
        title: wording.forDisplay("Stop capturing this?")
        onClosed: pane.exclusion = ""
        Label {
            width: 380
            wrapMode: Text.Wrap
            text: wording.forDisplay("Future captures will be skipped. You can also delete what was already captured from it.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "excludeAndDelete"
                text: wording.forDisplay("Exclude and Delete History")
                palette.buttonText: MainWindowStyle.error
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: pane.confirmExclusion(true)
            }
            Button {
                objectName: "excludeKeepHistory"
                text: wording.forDisplay("Exclude, Keep History")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: pane.confirmExclusion(false)
            }
            Button {
                objectName: "excludeCancel"
                text: wording.forDisplay("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: excludeDialog.close()
            }
        }
    }

    function confirmExclusion(deleteHistory) {
        const target = pane.exclusion
        excludeDialog.close()
        if (target !== "") pane.adapter.exclude(target, deleteHistory)
    }
}
