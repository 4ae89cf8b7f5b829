import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The left column: the sections the window has in their three groups, the current section
// selected, and the status footer below.
Rectangle {
    id: sidebar
    color: Qt.darker(MainWindowStyle.windowBackground, 1.04)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            objectName: "sectionList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            topMargin: 8
            clip: true
            model: bridge.sidebarGroups
            delegate: Column {
                width: list.width
                required property var modelData
                Text {
                    visible: modelData.header !== ""
                    text: modelData.header
                    leftPadding: 14
                    topPadding: 12
                    bottomPadding: 4
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.secondaryText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Repeater {
                    model: modelData.rows
                    delegate: ItemDelegate {
                        id: row
                        required property var modelData
                        objectName: "sidebar." + modelData.section
                        width: list.width - 12
                        x: 6
                        height: 28
                        readonly property bool selected: bridge.section === modelData.section
                        // Reached with Tab like the section's own controls; Return or Space opens it.
                        focusPolicy: Qt.StrongFocus
                        activeFocusOnTab: true
                        Keys.onReturnPressed: bridge.select(modelData.section)
                        Keys.onEnterPressed: bridge.select(modelData.section)
                        background: Rectangle {
                            radius: 6
                            color: row.selected ? Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g,
                                                          MainWindowStyle.accent.b, 0.22)
                                                : (row.hovered ? MainWindowStyle.separator : "transparent")
                            border.width: row.visualFocus ? 2 : 0
                            border.color: MainWindowStyle.accent
                        }
                        contentItem: Row {
                            spacing: 8
                            leftPadding: 4
                            Text {
                                width: 18
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: Text.AlignHCenter
                                text: row.modelData.glyph
                                font.pixelSize: 13
                                color: row.selected ? MainWindowStyle.accent : MainWindowStyle.secondaryText
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData.title
                                font: MainWindowStyle.body
                                color: MainWindowStyle.primary
                            }
                        }
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: modelData.help
                        Accessible.name: modelData.title
                        onClicked: bridge.select(modelData.section)
                    }
                }
            }
        }

        SidebarStatusFooter {
            Layout.fillWidth: true
        }
    }
}
