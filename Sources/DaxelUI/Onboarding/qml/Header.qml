import QtQuick
import "Theme.js" as Theme

// The top of a setup panel: the title over its subtitle, 26 pt below the block.
Column {
    id: header
    property string title
    property string subtitle
    width: parent ? parent.width : implicitWidth
    spacing: 10
    bottomPadding: 26

    SystemPalette { id: palette }

    Text {
        objectName: "headerTitle"
        width: header.width
        text: header.title
        font.family: Theme.serif
        font.pixelSize: 26
        font.weight: Font.DemiBold
        color: palette.windowText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    Text {
        objectName: "headerSubtitle"
        width: header.width
        text: header.subtitle
        font.pixelSize: 14
        color: Theme.secondary(palette)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
}
