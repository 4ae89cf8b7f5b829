import QtQuick
import "Theme.js" as Theme

// One permission card: its symbol (a green check once done), title and detail, and the
// accessory while it is not done.
Item {
    id: row
    property string symbol
    property string title
    property string detail
    property bool done: false
    default property alias accessory: accessorySlot.data

    width: parent ? parent.width : implicitWidth
    implicitHeight: card.height + 10

    SystemPalette { id: palette }

    Rectangle {
        id: card
        width: row.width
        height: content.height + 32
        radius: 14
        color: Theme.primary(palette, 0.04)

        Column {
            id: content
            x: 16
            y: 16
            width: card.width - 32
            spacing: 10

            Row {
                spacing: 10
                SymbolIcon {
                    objectName: "rowIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: row.done ? "checkmark.circle.fill" : row.symbol
                    color: row.done ? Theme.green : palette.windowText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.title
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: palette.windowText
                }
            }
            Text {
                objectName: "rowDetail"
                width: content.width
                text: row.detail
                font.pixelSize: 13
                color: Theme.secondary(palette)
                wrapMode: Text.WordWrap
            }
            Item {
                id: accessorySlot
                objectName: "accessory"
                visible: !row.done
                width: childrenRect.width
                height: visible ? childrenRect.height : 0
            }
        }
    }
}
