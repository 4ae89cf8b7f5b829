import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The command palette over the whole window: a dimmed backdrop and, 70 points below the top, a
// 560-point panel with the search field and the rows. Arrows move the selection (wrapping),
// Return chooses the selected row, Escape or a click on the backdrop closes it.
Item {
    id: overlay
    objectName: "commandPalette"
    Accessible.role: Accessible.Dialog

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.18)
        Accessible.ignored: true
        MouseArea {
            anchors.fill: parent
            onClicked: bridge.paletteVisible = false
        }
    }

    Rectangle {
        id: panel
        width: 560
        height: column.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter
        y: 70
        radius: 12
        clip: true
        color: MainWindowStyle.reduceTransparency ? MainWindowStyle.windowBackground
                                                  : Qt.rgba(MainWindowStyle.windowBackground.r,
                                                            MainWindowStyle.windowBackground.g,
                                                            MainWindowStyle.windowBackground.b, 0.97)
        border.width: 0.5
        border.color: MainWindowStyle.separator
        // Swallows clicks so they do not reach the backdrop.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 46
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                spacing: 10
                Text {
                    text: "⌕"
                    font.pixelSize: 15
                    color: MainWindowStyle.secondaryText
                    Accessible.ignored: true
                }
                TextField {
                    id: field
                    objectName: "paletteField"
                    Layout.fillWidth: true
                    placeholderText: "Go to a section, chat, person or memory…"
                    text: bridge.query
                    font.pixelSize: 15
                    background: Item {}
                    focus: true
                    Accessible.name: "Command palette"
                    onTextEdited: bridge.query = text
                    onAccepted: bridge.chooseSelected()
                    Keys.onUpPressed: bridge.moveSelection(-1)
                    Keys.onDownPressed: bridge.moveSelection(1)
                    Keys.onEscapePressed: bridge.paletteVisible = false
                }
                BusyIndicator {
                    visible: bridge.isSearching
                    running: visible
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }

            ListView {
                id: results
                objectName: "paletteResults"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(380, contentHeight + topMargin + bottomMargin)
                topMargin: 6
                bottomMargin: 6
                leftMargin: 6
                rightMargin: 6
                spacing: 1
                clip: true
                model: bridge.paletteRows
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: results.width - 12
                    Text {
                        visible: modelData.heading !== ""
                        text: modelData.heading
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: index === 0 ? 4 : 10
                        bottomPadding: 2
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.2
                        color: MainWindowStyle.secondaryText
                        Accessible.role: Accessible.Heading
                    }
                    PaletteRow {
                        width: parent.width
                        item: modelData
                        isSelected: index === bridge.selectedIndex
                        onClicked: bridge.clickRow(index)
                    }
                }
                Connections {
                    target: bridge
                    function onSelectedIndexChanged() {
                        if (bridge.selectedIndex >= 0 && bridge.selectedIndex < results.count)
                            results.positionViewAtIndex(bridge.selectedIndex, ListView.Contain)
                    }
                }
            }
            Text {
                objectName: "paletteEmpty"
                visible: results.count === 0
                Layout.margins: 14
                text: bridge.isSearching ? "Searching…" : "No matches."
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
        }
    }

    Component.onCompleted: field.forceActiveFocus()
}
