import QtQuick
import Daxel.Panel
import Daxel.Chat

// The text of one reply segment: its blocks from top to bottom, 8 points apart; the pieces a
// long block is laid out in follow each other without a gap, each starting a line where the
// text starts one. The blocks come in sections of about a kilobyte of text and a few blocks,
// and both are kept by position, so a streamed reply redraws only the blocks that changed and
// adds the new ones; the blocks before stay as they are.
//
// Inside a scrolling view a section is made only while it is near the visible part and let go
// once it is far from it: until it is made it holds the height its text is estimated to take,
// and once it has been made, the height it took. So a long reply costs the items of what is on
// screen and around it, whatever its length, and scrolling makes the sections it comes to, a
// few at a time. A section above the visible part that changes height shifts the view by as
// much, so the text being read stays where it is.
Column {
    id: root
    // A ChatMarkdownAdapter.
    property var markdown
    spacing: 0

    // The scrolling view around this one, if any; without one every section is made at once.
    readonly property Flickable viewport: enclosingFlickable(root.parent)
    function enclosingFlickable(item) {
        for (let p = item; p; p = p.parent)
            if (p instanceof Flickable) return p
        return null
    }
    // How far beyond the visible part a section is made, how far a made one is kept, and the
    // visible part's top in this view's coordinates.
    readonly property real nearMargin: 120
    readonly property real keepMargin: viewport ? Math.max(600, 2 * viewport.height) : 0
    function visibleTop() { return viewport ? root.mapFromItem(viewport.contentItem, 0, viewport.contentY).y : 0 }
    // Scrolling, a change of height anywhere in the view, and this view's own placing. A view
    // that is about to move to its end (the transcript, when new content came while the reader
    // was there) says so in `movingToEnd`, and nothing is made until it has moved; a view just
    // made judges its sections once the change that made it has been handled, by then that move
    // is known.
    Connections {
        target: root.viewport
        ignoreUnknownSignals: true
        function onContentYChanged() { root.refresh() }
        function onHeightChanged() { root.refresh() }
        function onContentHeightChanged() { root.refresh() }
        function onMovingToEndChanged() { root.refresh() }
    }
    onWidthChanged: refresh()
    onPositioningComplete: refresh()
    Component.onCompleted: Qt.callLater(refresh)

    // Makes the sections near the visible part, their places added up from the heights before
    // them (the column may not have placed a new one yet), and lets go of those far from it
    // afterwards, never while a section's height is changing. A call made while one runs (the
    // view moved by a section made above it) runs it once more. A view far from the visible part
    // with nothing made has nothing to do.
    property int madeCount: 0
    property bool refreshing: false
    property bool refreshAgain: false
    function isFar(y, h) {
        const t = visibleTop(), b = t + viewport.height
        return y + h < t - keepMargin || y > b + keepMargin
    }
    function refresh() {
        if (!viewport || viewport.movingToEnd === true) return
        if (refreshing) { refreshAgain = true; return }
        const top = visibleTop()
        if (madeCount === 0 && (root.height < top - nearMargin || top + viewport.height + nearMargin < 0)) return
        refreshing = true
        let far = false
        do {
            refreshAgain = false
            const t = visibleTop(), b = t + viewport.height
            let y = 0
            for (let i = 0; i < sections.count; ++i) {
                const section = sections.itemAt(i)
                if (!section) continue
                const h = section.height
                if (!section.made && y + h >= t - nearMargin && y <= b + nearMargin) section.made = true
                else if (section.made && isFar(y, h)) far = true
                y += h
            }
        } while (refreshAgain)
        refreshing = false
        if (far) Qt.callLater(letGo)
    }
    function letGo() {
        if (!viewport) return
        let y = 0
        for (let i = 0; i < sections.count; ++i) {
            const section = sections.itemAt(i)
            if (!section) continue
            const h = section.height
            if (section.made && isFar(y, h)) section.made = false
            y += h
        }
    }

    FontMetrics { id: bodyMetrics; font: DaxelTheme.bodyFont }
    FontMetrics { id: monoMetrics; font: DaxelTheme.monoFont }
    readonly property real bodyLineHeight: Math.ceil(bodyMetrics.font.pixelSize > 0 ? bodyMetrics.font.pixelSize * 1.2 : bodyMetrics.height) + 3

    Repeater {
        id: sections
        model: root.markdown ? root.markdown.sections : null
        // A new section is judged once the column has placed it, in the frame that draws it,
        // after the view has scrolled for that frame.
        delegate: Column {
            id: section
            objectName: "replySection"
            required property var row
            required property int index
            property bool made: !root.viewport
            onMadeChanged: root.madeCount += made ? 1 : -1
            Component.onCompleted: if (made) root.madeCount += 1
            Component.onDestruction: if (made) root.madeCount -= 1
            width: root.width
            // The height it took when last made, while its blocks and width stay as they were.
            property real knownHeight: 0
            onImplicitHeightChanged: if (made && implicitHeight > 0) knownHeight = implicitHeight
            onWidthChanged: knownHeight = 0
            onRowChanged: knownHeight = 0
            // Until its blocks are placed, a section made holds its estimate too: its blocks'
            // lines at the body font's average character width, and the gaps between them.
            height: made && implicitHeight > 0 ? implicitHeight
                  : knownHeight > 0 ? knownHeight
                  : root.markdown.estimatedHeight(row.first, row.count, width, bodyMetrics.averageCharacterWidth,
                                                  root.bodyLineHeight, monoMetrics.lineSpacing)
            // A section above the visible part that changes height moves the view with it. One
            // the column has not placed yet (only the first sits at 0) is new, below the others
            // where a reply grows, and moves nothing.
            property real shownHeight: 0
            onHeightChanged: {
                const grown = height - shownHeight
                shownHeight = height
                if (root.viewport && grown !== 0 && (index === 0 || y > 0) && y + height - grown <= root.visibleTop())
                    root.viewport.contentY += grown
            }
            ChatRows {
                id: blockRows
                keyName: ""
                rows: section.made ? root.markdown.blocksOf(section.row.first, section.row.count) : []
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
                        y: section.index === 0 && blockSlot.index === 0 ? 0
                         : blockSlot.row.continued !== true ? 8
                         : blockSlot.row.kind === "code" ? 0 : -root.pieceOverlap
                        width: parent.width
                        sourceComponent: row.kind === "code" ? codeBlock
                                       : row.kind === "list" ? listItem
                                       : row.kind === "quote" ? quote
                                       : inlineBlock
                    }
                }
            }
        }
    }

    // What a text item takes beyond its lines, the same for each: a piece that goes on with the
    // block before overlaps it by as much, so that its first line follows the last line there
    // as the lines inside one piece follow each other.
    InlineText { id: probe; visible: false; html: "x" }
    readonly property real pieceOverlap: Math.max(0, probe.implicitHeight - probe.lineHeight)

    component InlineText: Text {
        property string html: ""
        // Its words to a screen reader, set once the block is whole.
        property string spoken: ""
        Accessible.name: spoken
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
                spoken: block.spoken || ""
                // A screen reader finds an answer's headings as the page's own.
                Accessible.role: heading ? Accessible.Heading : Accessible.StaticText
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
            // Heard as a list's item, by its words.
            Accessible.role: Accessible.ListItem
            Accessible.name: itemText.spoken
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
                spoken: block.spoken || ""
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
                spoken: block.spoken || ""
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
