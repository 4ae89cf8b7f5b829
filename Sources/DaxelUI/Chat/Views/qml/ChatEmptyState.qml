import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The conversation area of a chat without turns: what it is for, and example questions that are
// asked with one click.
Item {
    id: root
    // A ChatViewAdapter.
    property var chat
    readonly property bool compact: chat ? chat.isCompact : false

    Item {
        id: block
        readonly property real side: root.compact ? 18 : 32
        width: root.compact ? root.width : Math.min(640, root.width)
        height: root.height
        x: (root.width - width) / 2

        Column {
            id: content
            x: block.side
            width: block.width - 2 * block.side
            y: Math.max(0, (block.height - height) / 2)
            spacing: 12
            Column {
                width: parent.width
                spacing: 4
                Text {
                    objectName: "emptyTitle"
                    width: parent.width
                    text: root.chat ? root.chat.emptyTitle : ""
                    // A screen reader reads what the chat is for, and whether the memory has anything yet.
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font.family: DaxelTheme.bodyFont.family
                    font.pointSize: root.compact ? 15 : 18
                    font.weight: Font.DemiBold
                    font.letterSpacing: root.compact ? -0.1 : -0.3
                    color: DaxelTheme.primaryText
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "emptySubtitle"
                    width: parent.width
                    text: root.chat ? root.chat.emptySubtitle : ""
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: DaxelTheme.bodyFont
                    color: DaxelTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            Column {
                width: parent.width
                spacing: 2
                visible: root.chat && root.chat.examples.length > 0
                Repeater {
                    model: root.chat ? root.chat.examples : []
                    delegate: Rectangle {
                        id: example
                        required property string modelData
                        objectName: "exampleRow"
                        width: content.width
                        height: 28
                        radius: 7
                        color: exampleHover.hovered ? DaxelTheme.controlFill : "transparent"
                        Rectangle {
                            anchors.fill: parent
                            radius: 7
                            color: exampleArea.pressed ? DaxelTheme.highlight : "transparent"
                        }
                        Row {
                            x: 8
                            width: parent.width - 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Symbol { name: "arrow.turn.down.right"; size: 9; weight: Font.DemiBold; color: DaxelTheme.tertiaryText; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                objectName: "exampleText"
                                width: parent.width - 17
                                text: example.modelData
                                font: DaxelTheme.bodyFont
                                color: DaxelTheme.primaryText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData
                        Accessible.description: "Asks this"
                        Accessible.onPressAction: root.chat.sendExample(modelData)
                        FocusRing { onActivated: root.chat.sendExample(example.modelData) }
                        HoverHandler { id: exampleHover }
                        MouseArea { id: exampleArea; anchors.fill: parent; onClicked: root.chat.sendExample(example.modelData) }
                    }
                }
            }
        }
    }
}
