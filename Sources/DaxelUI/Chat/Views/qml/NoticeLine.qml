import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// One notice: its message after a triangle (a problem, in the warning colour) or a magnifier,
// and a link to the settings pane it names: beside the message while that leaves the message
// most of the width, else on a line of its own under it.
Item {
    id: root
    property string message: ""
    property bool isProblem: false
    property string symbol: isProblem ? "exclamationmark.triangle" : "text.magnifyingglass"
    // "Open … Settings", or empty.
    property string link: ""
    signal openSettings()
    readonly property color tint: isProblem ? DaxelTheme.warning : DaxelTheme.secondaryText
    readonly property real spacing: 8
    readonly property bool linkBeside: !linkText.visible
                                       || root.width - linkText.width - spacing >= Math.max(240, root.width * 0.6)
    implicitWidth: messageRow.implicitWidth + (linkText.visible ? spacing + linkText.width : 0)
    implicitHeight: linkBeside ? Math.max(messageRow.height, linkText.visible ? linkText.y + linkText.height : 0)
                               : linkText.y + linkText.height

    Row {
        id: messageRow
        spacing: 4
        width: root.width - (linkText.visible && root.linkBeside ? linkText.width + root.spacing : 0)
        Symbol { id: mark; objectName: "noticeSymbol"; name: root.symbol; size: 11; color: root.tint; y: messageText.baselineOffset - baselineOffset }
        Text {
            id: messageText
            objectName: "noticeMessage"
            width: parent.width - mark.width - 4
            text: root.message
            wrapMode: Text.Wrap
            font: DaxelTheme.captionFont
            color: root.tint
        }
    }
    Text {
        id: linkText
        objectName: "noticeLink"
        visible: root.link.length > 0
        text: root.link
        font: DaxelTheme.captionFont
        color: DaxelTheme.accent
        x: root.linkBeside ? messageRow.width + root.spacing : mark.width + 4
        y: root.linkBeside ? messageText.baselineOffset - baselineOffset : messageRow.height + 4
        Accessible.role: Accessible.Link
        Accessible.name: text
        Accessible.onPressAction: root.openSettings()
        FocusRing { onActivated: root.openSettings() }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.openSettings() }
    }
}
