import QtQuick
import QtQuick.Layouts

// One section of a settings form: an optional header, the rows, and an optional footer in the
// secondary caption style.
CardSurface {
    id: card
    property string title: ""
    property string footer: ""
    default property alias rows: rowsHolder.data
    Layout.fillWidth: true
    Layout.leftMargin: 20
    Layout.rightMargin: 20
    ColumnLayout {
        width: parent.width
        spacing: 8
        CardHeader { visible: card.title !== ""; title: card.title }
        ColumnLayout {
            id: rowsHolder
            Layout.fillWidth: true
            spacing: 8
        }
        Text {
            objectName: "settingsCardFooter"
            visible: card.footer !== ""
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: card.footer
            wrapMode: Text.Wrap
            font: MainWindowStyle.secondary
            color: MainWindowStyle.secondaryText
        }
    }
}
