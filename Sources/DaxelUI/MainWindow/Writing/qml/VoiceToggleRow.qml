import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One switch of the voice settings: a title and its detail, the switch showing the model's value.
Item {
    id: row
    property string title: ""
    property string detail: ""
    property bool value: false
    signal changed(bool on)
    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 20

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: row.title
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
            }
            Text {
                Layout.fillWidth: true
                text: row.detail
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
                wrapMode: Text.Wrap
            }
        }
        DaxelSwitch {
            id: toggle
            objectName: row.objectName + "Switch"
            checked: row.value
            Accessible.name: row.title
            onToggled: {
                row.changed(checked)
                // The switch keeps no value of its own: it shows the model's.
                checked = Qt.binding(function() { return row.value })
            }
        }
    }
}
