import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// The section's search field: its prompt, the text the explorer holds, and every edit passed on;
// Down moves on into the list below (`down`).
Rectangle {
    id: search
    property string prompt: ""
    property string text: ""
    signal edited(string text)
    signal down()
    implicitHeight: field.implicitHeight + 8
    radius: 6
    color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.08)
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 6
        Text { text: "⌕"; color: MainWindowStyle.secondaryText; font: MainWindowStyle.body; Accessible.ignored: true }
        TextField {
            id: field
            objectName: search.objectName + "Field"
            Layout.fillWidth: true
            background: null
            padding: 2
            font: MainWindowStyle.body
            color: MainWindowStyle.primary
            placeholderText: search.prompt
            text: search.text
            onTextEdited: search.edited(text)
            Keys.onDownPressed: search.down()
            Accessible.name: search.prompt
        }
    }
}
