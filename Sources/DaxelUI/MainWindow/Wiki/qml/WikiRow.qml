import QtQuick
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One entity of the list: its name and kind, then its summary (two lines at most) or, without
// one, up to three other names. The whole padded row is one button, reached by Tab.
Item {
    id: row
    property var node: ({})
    signal clicked()
    width: parent ? parent.width : implicitWidth
    implicitHeight: stack.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: hover.hovered ? Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.1)
                             : "transparent"
    }
    ColumnLayout {
        id: stack
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 4
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Text {
                objectName: "wikiRowName"
                text: row.node.name || ""
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: MainWindowStyle.primary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.maximumWidth: stack.width - badge.width - 16
            }
            KindBadge { id: badge; label: row.node.badge || "" }
            Item { Layout.fillWidth: true }
        }
        Text {
            visible: row.node.summary !== undefined
            Layout.fillWidth: true
            text: row.node.summary || ""
            textFormat: Text.PlainText
            font: MainWindowStyle.body
            color: MainWindowStyle.secondaryText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            visible: row.node.summary === undefined && row.node.aliases !== undefined
            Layout.fillWidth: true
            text: row.node.aliases || ""
            textFormat: Text.PlainText
            font: MainWindowStyle.secondary
            color: MainWindowStyle.tertiaryText
        }
    }
    HoverHandler { id: hover }
    TapHandler {
        onTapped: {
            row.forceActiveFocus(Qt.MouseFocusReason)
            row.clicked()
        }
    }
    // Tab reaches the row, which wears a ring; Space or Return opens its page.
    activeFocusOnTab: true
    Rectangle {
        objectName: "rowRing"
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: MainWindowStyle.accent
        visible: row.activeFocus
    }
    Keys.onSpacePressed: row.clicked()
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    Accessible.role: Accessible.Button
    Accessible.name: row.node.name || ""
    Accessible.onPressAction: row.clicked()
}
