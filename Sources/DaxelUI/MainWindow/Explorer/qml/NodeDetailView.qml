import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One entity: its name (or the rename field), kind, layer, confidence and verification, other
// names and dates, the Edit menu, its summary, the ring diagram of its connections, its
// memories and, under a divider, the inspector of the selected one.
ScrollView {
    id: pane
    objectName: "nodeDetail"
    property QtObject adapter: null
    property var detail: ({})
    property bool renaming: false
    property string newName: ""
    property bool confirmDelete: false
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    // Another entity starts with the rename field and the confirmation closed.
    property string shownID: detail.id || ""
    onShownIDChanged: { renaming = false; confirmDelete = false }

    ColumnLayout {
        width: pane.availableWidth - 40
        x: 20
        y: 20
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                TextField {
                    id: renameField
                    objectName: "renameField"
                    visible: pane.renaming
                    Layout.fillWidth: true
                    placeholderText: wording.forDisplay("Name")
                    text: pane.newName
                    font: MainWindowStyle.body
                    onTextEdited: pane.newName = text
                    onAccepted: { pane.adapter.renameEntity(pane.newName); pane.renaming = false }
                }
                Text {
                    objectName: "entityName"
                    visible: !pane.renaming
                    Layout.fillWidth: true
                    text: pane.detail.name || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.primary
                    wrapMode: Text.Wrap
                }
                Row {
                    objectName: "entityFacts"
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pane.detail.kindLabel || ""
                        font.pixelSize: 11
                        color: MainWindowStyle.secondaryText
                    }
                    LayerBadge {
                        anchors.verticalCenter: parent.verticalCenter
                        label: pane.detail.layer || ""
                        help: pane.detail.layerHelp || ""
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pane.detail.confidence || ""
                        font.pixelSize: 11
                        color: MainWindowStyle.secondaryText
                    }
                    Text {
                        objectName: "entityVerified"
                        visible: pane.detail.verified === true
                        anchors.verticalCenter: parent.verticalCenter
                        text: "✓ " + wording.forDisplay("Verified")
                        font.pixelSize: 11
                        color: MainWindowStyle.secondaryText
                    }
                }
                Text {
                    objectName: "entityAliases"
                    visible: pane.detail.aliases !== undefined
                    Layout.fillWidth: true
                    text: pane.detail.aliases || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: MainWindowStyle.secondaryText
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "entityDates"
                    Layout.fillWidth: true
                    text: pane.detail.dates || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: MainWindowStyle.tertiaryText
                    wrapMode: Text.Wrap
                }
            }
            Button {
                id: editButton
                objectName: "entityEditMenu"
                Layout.alignment: Qt.AlignTop
                text: wording.forDisplay("Edit") + "  ⌄"
                // The name without the drawn arrow.
                Accessible.name: wording.forDisplay("Edit")
                font: MainWindowStyle.secondary
                onClicked: editMenu.open()
                Menu {
                    id: editMenu
                    y: editButton.height
                    MenuItem {
                        objectName: "renameItem"
                        // Neither checkable nor a submenu: no indicator or arrow images.
                        indicator: null
                        arrow: null
                        text: wording.forDisplay("Rename…")
                        onTriggered: { pane.newName = pane.detail.name || ""; pane.renaming = true; renameField.forceActiveFocus() }
                    }
                    MenuItem {
                        objectName: "verifyItem"
                        indicator: null
                        arrow: null
                        text: wording.forDisplay("Mark as Correct")
                        enabled: pane.detail.verified !== true
                        onTriggered: pane.adapter.verifyEntity()
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "deleteEntityItem"
                        indicator: null
                        arrow: null
                        text: wording.forDisplay("Delete Entity…")
                        palette.windowText: MainWindowStyle.error
                        onTriggered: pane.confirmDelete = true
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "entitySummary"
            visible: pane.detail.summary !== undefined
            Layout.fillWidth: true
            spacing: 4
            Row {
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: wording.forDisplay("Summary")
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.primary
                }
                LayerBadge {
                    anchors.verticalCenter: parent.verticalCenter
                    label: pane.detail.inferredLayer || ""
                    help: pane.detail.inferredHelp || ""
                }
            }
            TextEdit {
                Layout.fillWidth: true
                text: pane.detail.summary || ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
            }
        }

        GraphNeighborhoodView {
            Layout.fillWidth: true
            Layout.preferredHeight: 260
            adapter: pane.adapter
            detail: pane.detail
            onSelect: (id) => pane.adapter.selectNeighbor(id)
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "entityMemoriesHeading"
                text: pane.detail.memoriesHeading || ""
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: MainWindowStyle.primary
            }
            Text {
                objectName: "entityNoMemories"
                visible: (pane.detail.memories || []).length === 0
                text: wording.forDisplay("No statements about this entity yet.")
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
            Repeater {
                model: pane.detail.memories || []
                delegate: Rectangle {
                    required property var modelData
                    objectName: "entityMemory_" + modelData.id
                    Layout.fillWidth: true
                    implicitHeight: rowLabel.implicitHeight + 16
                    radius: 8
                    color: modelData.selected
                           ? Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b, 0.15)
                           : Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.06)
                    MemoryRowLabel {
                        id: rowLabel
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 8
                        memory: parent.modelData
                    }
                    TapHandler { onTapped: pane.adapter.selectMemory(parent.modelData.id) }
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.statement
                    Accessible.onPressAction: pane.adapter.selectMemory(modelData.id)
                }
            }
        }

        Rectangle {
            visible: pane.detail.inspector !== undefined
            Layout.fillWidth: true
            implicitHeight: 1
            color: MainWindowStyle.separator
        }
        MemoryDetailPane {
            visible: pane.detail.inspector !== undefined
            Layout.fillWidth: true
            adapter: pane.adapter
            memory: pane.detail.inspector || ({})
        }
        Item { implicitHeight: 20 }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteEntityDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: pane.confirmDelete
        title: "Delete " + (pane.detail.name || "") + "?"
        // The entity's name is stored text: the title shows it as plain text.
        header: Label {
            objectName: "deleteEntityTitle"
            text: deleteDialog.title
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            padding: 12
            elide: Text.ElideRight
        }
        onClosed: pane.confirmDelete = false
        Label {
            width: 360
            wrapMode: Text.Wrap
            text: wording.forDisplay("Removes the entity and its relationships. Captured evidence and memories about other things are kept.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteEntityConfirm"
                text: wording.forDisplay("Delete Entity")
                palette.buttonText: MainWindowStyle.error
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { pane.adapter.deleteEntity(); deleteDialog.close() }
            }
            Button {
                text: wording.forDisplay("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: deleteDialog.close()
            }
        }
    }
}
