import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Daxel.Graph
import "qrc:/DaxelUI/MainWindow/qml"
import "GraphSymbols.js" as Symbols

// The side panel of the selected entity: its kind and name, four facts, three actions and the
// connections loaded in the view, each of which selects the entity at its other end. It keeps
// nothing of its own: everything is read from the model and every control is one model call.
Rectangle {
    id: panel
    objectName: "graphDetailPanel"
    property var graph
    readonly property var node: graph ? graph.selected : ({})
    width: 280
    color: MainWindowStyle.windowBackground
    Accessible.role: Accessible.Pane
    Accessible.name: (node.name || "") + " details"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                RowLayout {
                    spacing: 5
                    GraphKindSwatch {
                        kind: panel.node.kind || "person"
                        dark: MainWindowStyle.windowBackground.hslLightness < 0.5
                        Layout.preferredWidth: 10
                        Layout.preferredHeight: 10
                    }
                    Text {
                        objectName: "detailKind"
                        text: panel.node.kindTitle || ""
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        font.letterSpacing: 0.2
                        color: MainWindowStyle.secondaryText
                    }
                    Text {
                        objectName: "verifiedMark"
                        visible: panel.node.verified === true
                        text: Symbols.glyph("checkmark.seal.fill")
                        font.pixelSize: 10
                        color: MainWindowStyle.secondaryText
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Verified"
                        ToolTip.visible: verifiedArea.containsMouse
                        ToolTip.text: "Confirmed by you"
                        MouseArea { id: verifiedArea; anchors.fill: parent; hoverEnabled: true }
                    }
                }
                TextEdit {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    text: panel.node.name || ""
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    font.letterSpacing: -0.2
                    color: MainWindowStyle.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Item {
                objectName: "closeDetails"
                Layout.alignment: Qt.AlignTop
                // A pointer's target of 24 square around the small cross.
                implicitWidth: 24
                implicitHeight: 24
                Accessible.role: Accessible.Button
                Accessible.name: "Close details"
                Accessible.onPressAction: panel.graph.closeDetails()
                Text {
                    anchors.centerIn: parent
                    text: Symbols.glyph("xmark")
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.secondaryText
                }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: panel.graph.closeDetails()
                }
                ToolTip.visible: closeArea.containsMouse
                ToolTip.text: "Close"
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: MainWindowStyle.separator }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            contentWidth: availableWidth

            ColumnLayout {
                width: panel.width - 28
                x: 14
                spacing: 14
                Item { implicitHeight: 0 }

                // Facts.
                GridLayout {
                    columns: 2
                    columnSpacing: 14
                    rowSpacing: 6
                    Repeater {
                        model: panel.graph ? panel.graph.selectedFacts : []
                        delegate: Text {
                            required property var modelData
                            required property int index
                            text: modelData.label
                            font.pixelSize: 12
                            color: MainWindowStyle.secondaryText
                            Layout.row: index
                            Layout.column: 0
                            Accessible.name: modelData.label + ", " + modelData.value
                        }
                    }
                    Repeater {
                        model: panel.graph ? panel.graph.selectedFacts : []
                        delegate: Text {
                            required property var modelData
                            required property int index
                            objectName: "fact:" + modelData.label
                            text: modelData.value
                            font.pixelSize: 12
                            color: MainWindowStyle.primary
                            Layout.row: index
                            Layout.column: 1
                            Accessible.ignored: true
                        }
                    }
                }

                // Actions.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Button {
                        objectName: "openEntity"
                        Layout.fillWidth: true
                        text: "Open Entity"
                        highlighted: true
                        onClicked: panel.graph.openSelected()
                        ToolTip.visible: hovered
                        ToolTip.text: "Open its page with memories and evidence (Return)"
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Button {
                            objectName: "centerHere"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: "Center Here"
                            font.pixelSize: 11
                            onClicked: panel.graph.centerOnSelected()
                            ToolTip.visible: hovered
                            ToolTip.text: "Re-center the graph on this entity (C)"
                        }
                        Button {
                            objectName: "showConnections"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: "Show Connections"
                            font.pixelSize: 11
                            onClicked: panel.graph.expandSelected()
                            ToolTip.visible: hovered
                            ToolTip.text: "Add its neighbors to the graph (E, or double-click)"
                        }
                    }
                }

                // Connections.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        text: "Connections in view"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.2
                        color: MainWindowStyle.secondaryText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        objectName: "noConnections"
                        visible: panel.graph && panel.graph.selectedConnections.length === 0
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: "None shown. Use Show Connections to load them."
                        font.pixelSize: 12
                        color: MainWindowStyle.secondaryText
                    }
                    Repeater {
                        model: panel.graph ? panel.graph.selectedConnections : []
                        delegate: Item {
                            objectName: "connectionRow"
                            Layout.fillWidth: true
                            implicitHeight: connectionRow.implicitHeight + 6
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.otherName + ", " + modelData.label
                            Accessible.description: "Selects it in the graph"
                            Accessible.onPressAction: panel.graph.reveal(modelData.otherId)
                            RowLayout {
                                id: connectionRow
                                y: 3
                                width: parent.width
                                spacing: 7
                                GraphKindSwatch {
                                    kind: modelData.otherKind
                                    dark: MainWindowStyle.windowBackground.hslLightness < 0.5
                                    Layout.preferredWidth: 8
                                    Layout.preferredHeight: 8
                                }
                                ColumnLayout {
                                    spacing: 1
                                    Layout.fillWidth: true
                                    Text {
                                        text: modelData.otherName
                                        font.pixelSize: 12
                                        color: MainWindowStyle.primary
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                    Text {
                                        text: modelData.label
                                        font.pixelSize: 10
                                        color: MainWindowStyle.secondaryText
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: panel.graph.reveal(modelData.otherId) }
                        }
                    }
                    Text {
                        objectName: "moreConnections"
                        visible: panel.graph && panel.graph.moreConnections.length > 0
                        text: panel.graph ? panel.graph.moreConnections : ""
                        font.pixelSize: 11
                        color: MainWindowStyle.secondaryText
                    }
                }
                Item { implicitHeight: 8 }
            }
        }
    }
}
