import QtQuick
import Daxel.Panel
import Daxel.Chat

// The text of one reply segment: its blocks from top to bottom, 8 points apart; the pieces a
// long block is laid out in follow each other without a gap. The blocks are kept by position,
// so a streamed reply redraws only the blocks that changed and adds the new ones; the blocks
// before stay as they are.
Column {
    id: root
    // A ChatMarkdownAdapter.
    property var markdown
    spacing: 0

    ChatRows {
        id: blockRows
        keyName: ""
        rows: root.markdown ? root.markdown.blocks : []
    }
    Repeater {
        model: blockRows
        delegate: Item {
            id: blockSlot
            required property var row
            required property int index
            width: root.width
            height: blockLoader.y + blockLoader.height
            Loader {
                id: blockLoader
                readonly property var row: blockSlot.row
                y: blockSlot.index === 0 || blockSlot.row.continued === true ? 0 : 8
                width: parent.width
                sourceComponent: row.kind === "code" ? codeBlock
                               : row.kind === "list" ? listItem
                               : row.kind === "quote" ? quote
                               : inlineBlock
            }
        }
    }

    component InlineText: Text {
        property string html: ""
        text: html
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(fontInfo.pixelSize * 1.2) + 3
        font: DaxelTheme.bodyFont
        color: DaxelTheme.primaryText
        linkColor: DaxelTheme.accent
        onLinkActivated: (link) => root.markdown.activate(link)
        HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.IBeamCursor }
    }

    Component {
        id: inlineBlock
        Item {
            readonly property var block: parent ? parent.row : ({})
            readonly property bool heading: block.kind === "heading"
            width: parent ? parent.width : 0
            implicitHeight: body.implicitHeight + (heading ? 2 : 0)
            InlineText {
                id: body
                objectName: heading ? "heading" + block.level : block.note === true ? "replyCutNote" : "paragraph"
                y: heading ? 2 : 0
                width: parent.width
                html: block.html
                color: block.note === true ? DaxelTheme.tertiaryText : DaxelTheme.primaryText
                font: !heading ? DaxelTheme.bodyFont
                    : block.level <= 2 ? Qt.font({ family: DaxelTheme.bodyFont.family, pointSize: 14, weight: Font.DemiBold })
                    : DaxelTheme.titleFont
            }
        }
    }
    Component {
        id: listItem
        Row {
            readonly property var block: parent ? parent.row : ({})
            objectName: "listItem"
            x: block.indent
            width: (parent ? parent.width : 0) - block.indent
            spacing: 6
            Text {
                id: marker
                objectName: "listMarker"
                width: Math.max(12, implicitWidth)
                horizontalAlignment: Text.AlignRight
                text: block.marker
                font: block.bullet ? DaxelTheme.bodyFont : DaxelTheme.monoFont
                color: DaxelTheme.tertiaryText
                y: itemText.baselineOffset - baselineOffset
            }
            InlineText {
                id: itemText
                width: parent.width - marker.width - 6
                html: block.html
            }
        }
    }
    Component {
        id: quote
        Row {
            readonly property var block: parent ? parent.row : ({})
            objectName: "quote"
            width: parent ? parent.width : 0
            spacing: 8
            Rectangle { width: 2; height: quoteText.implicitHeight; radius: 1; color: DaxelTheme.hairline }
            InlineText {
                id: quoteText
                width: parent.width - 10
                html: block.html
                color: DaxelTheme.secondaryText
            }
        }
    }
    Component {
        id: codeBlock
        CodeBlockView {
            objectName: "codeBlock"
            code: parent ? parent.row.code : ""
            onCopyRequested: (text) => root.markdown.copyCode(parent && parent.row.copy !== undefined ? parent.row.copy : text)
        }
    }
}
