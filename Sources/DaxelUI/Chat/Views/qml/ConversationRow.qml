import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// One stored conversation of the history list: its marks, title and age, and one line of detail
// (a search excerpt with its matched words stronger, or the start of its last message). The list
// attaches clicks, the context menu and the actions, and names the row to screen readers (its texts
// are left out for them).
Rectangle {
    id: root
    // A row of ConversationListAdapter.sections: id, title, marks, time, hasDetail, detail runs.
    property var item: ({})
    property bool isSelected: false
    property bool isHighlighted: false
    // A ConversationListAdapter, for the background rule.
    property var list
    readonly property bool hovering: hover.hovered
    readonly property string fill: list ? list.background(isSelected, isHighlighted, hovering) : "clear"
    implicitHeight: lines.implicitHeight + 12
    radius: 8
    color: fill === "highlight" ? DaxelTheme.highlight : fill === "controlFill" ? DaxelTheme.controlFill : "transparent"

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    // The detail runs as styled text: a match semibold in the primary colour.
    function detailMarkup(runs) {
        var out = ""
        for (var i = 0; i < runs.length; ++i) {
            var t = escaped(runs[i].text)
            out += runs[i].isMatch ? "<b><font color=\"" + DaxelTheme.primaryText + "\">" + t + "</font></b>" : t
        }
        return out
    }

    Column {
        id: lines
        x: 8
        y: 6
        width: root.width - 16
        spacing: 2
        Row {
            width: parent.width
            spacing: 6
            Repeater {
                model: root.item.marks || []
                delegate: Symbol {
                    required property string modelData
                    objectName: "rowMark"
                    anchors.verticalCenter: parent.verticalCenter
                    name: modelData
                    size: modelData === "pin.fill" ? 8 : 9
                    weight: Font.DemiBold
                    color: DaxelTheme.tertiaryText
                }
            }
            Text {
                id: title
                objectName: "rowTitle"
                Accessible.ignored: true
                width: Math.max(0, Math.min(implicitWidth, parent.width - time.width - 18 - marksWidth()))
                function marksWidth() {
                    var w = 0
                    for (var i = 0; i < parent.children.length; ++i) {
                        var c = parent.children[i]
                        if (c.objectName === "rowMark") w += c.width + 6
                    }
                    return w
                }
                text: root.item.title || ""
                font.family: DaxelTheme.bodyFont.family
                font.pointSize: DaxelTheme.bodyFont.pointSize
                font.weight: root.isSelected ? Font.DemiBold : Font.Normal
                color: DaxelTheme.primaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { width: Math.max(6, parent.width - title.width - time.width - 12 - title.marksWidth()); height: 1 }
            Text {
                id: time
                objectName: "rowTime"
                Accessible.ignored: true
                text: root.item.time || ""
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "rowDetail"
            Accessible.ignored: true
            visible: root.item.hasDetail === true
            width: parent.width
            textFormat: Text.StyledText
            text: root.item.detail ? root.detailMarkup(root.item.detail) : ""
            font: DaxelTheme.captionFont
            color: DaxelTheme.secondaryText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    HoverHandler { id: hover }
}
