import QtQuick
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One memory of a list: its statement on at most two lines, then its layer badge, kind,
// confidence and, when they apply, "Edited" and its status.
ColumnLayout {
    id: label
    property var memory: ({})
    spacing: 2
    Text {
        objectName: "memoryRowStatement"
        Layout.fillWidth: true
        text: label.memory.statement || ""
        textFormat: Text.PlainText
        font: MainWindowStyle.body
        color: MainWindowStyle.primary
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Row {
        objectName: "memoryRowFacts"
        spacing: 6
        LayerBadge {
            anchors.verticalCenter: parent.verticalCenter
            label: label.memory.layer || ""
            help: label.memory.layerHelp || ""
        }
        Repeater {
            model: label.memory.facts || []
            delegate: Text {
                required property var modelData
                anchors.verticalCenter: parent.verticalCenter
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: MainWindowStyle.secondaryText
            }
        }
    }
}
