import QtQuick
import QtQuick.Layouts

// One clickable row of a list card: the symbol in a narrow column, the title on up to two
// lines, an optional badge and an optional one-line detail, highlighted while the pointer is
// over it. The whole row is the click target and one accessibility element.
Item {
    id: row
    property string symbol: ""
    property string title: ""
    property string detail: ""
    property string badge: ""
    property color badgeColor: MainWindowStyle.accent
    signal clicked()
    width: parent ? parent.width : implicitWidth
    implicitHeight: line.implicitHeight + 8
    implicitWidth: line.implicitWidth + 12

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: hover.hovered ? Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.1)
                             : "transparent"
    }
    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 8
        Text {
            Layout.preferredWidth: 14
            Layout.alignment: Qt.AlignTop
            text: row.symbol
            font.pixelSize: 11
            color: MainWindowStyle.secondaryText
            horizontalAlignment: Text.AlignHCenter
            Accessible.ignored: true
        }
        Text {
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            font: MainWindowStyle.body
            color: MainWindowStyle.primary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Rectangle {
            visible: row.badge !== ""
            Layout.alignment: Qt.AlignTop
            implicitWidth: badgeText.implicitWidth + 10
            implicitHeight: badgeText.implicitHeight + 4
            radius: 4
            color: Qt.rgba(row.badgeColor.r, row.badgeColor.g, row.badgeColor.b, 0.18)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: row.badge
                textFormat: Text.PlainText
                font.pixelSize: 9
                font.bold: true
                color: row.badgeColor
            }
        }
        Text {
            visible: row.detail !== ""
            Layout.alignment: Qt.AlignTop
            text: row.detail
            textFormat: Text.PlainText
            font: MainWindowStyle.secondary
            color: MainWindowStyle.secondaryText
            maximumLineCount: 1
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: row.clicked() }
    Accessible.role: Accessible.Button
    Accessible.name: row.title + (row.detail !== "" ? ", " + row.detail : "")
    Accessible.onPressAction: row.clicked()
}
