import QtQuick
import QtQuick.Layouts

// One row of the command palette: symbol, title and subtitle, and the shortcut at the trailing
// edge; white on the accent colour when selected.
Rectangle {
    id: row
    property var item
    property bool isSelected: false
    signal clicked()
    implicitHeight: Math.max(30, content.implicitHeight + 8)
    radius: 7
    color: isSelected ? MainWindowStyle.accent : "transparent"

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10
        Text {
            Layout.preferredWidth: 18
            horizontalAlignment: Text.AlignHCenter
            text: row.item.glyph
            font: MainWindowStyle.body
            color: row.isSelected ? "white" : MainWindowStyle.secondaryText
            Accessible.ignored: true
        }
        Column {
            Layout.fillWidth: true
            spacing: 1
            Text {
                text: row.item.title
                font: MainWindowStyle.body
                color: row.isSelected ? "white" : MainWindowStyle.primary
                elide: Text.ElideRight
                width: parent.width
            }
            Text {
                visible: row.item.subtitle !== ""
                text: row.item.subtitle
                font: MainWindowStyle.secondary
                color: row.isSelected ? Qt.rgba(1, 1, 1, 0.8) : MainWindowStyle.secondaryText
                elide: Text.ElideRight
                width: parent.width
            }
        }
        Text {
            visible: row.item.shortcut !== ""
            text: row.item.shortcut
            font: MainWindowStyle.secondary
            color: row.isSelected ? Qt.rgba(1, 1, 1, 0.8) : MainWindowStyle.secondaryText
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.clicked()
    }
    Accessible.role: Accessible.Button
    Accessible.name: item.title
    Accessible.selected: isSelected
}
