import QtQuick
import QtQuick.Layouts

// A read-only row: the label and its value at the trailing edge.
RowLayout {
    id: row
    property string label
    property string value
    property bool monospaced: false
    Layout.fillWidth: true
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value
    Text { text: row.label; font: MainWindowStyle.body; color: MainWindowStyle.primary; Layout.fillWidth: true }
    Text {
        objectName: "value"
        text: row.value
        font.family: row.monospaced ? "DejaVu Sans Mono" : MainWindowStyle.body.family
        font.pixelSize: MainWindowStyle.body.pixelSize
        color: MainWindowStyle.secondaryText
    }
}
