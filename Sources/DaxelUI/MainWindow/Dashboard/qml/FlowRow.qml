import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// Small chips on one line, or on two lines (the first holding the larger half) when one line
// does not fit; never more than two.
Item {
    id: flow
    property var items: []
    readonly property real oneLineWidth: measure.implicitWidth
    readonly property bool twoLines: items.length > 0 && oneLineWidth > width
    readonly property int firstCount: twoLines ? Math.floor((items.length + 1) / 2) : items.length
    width: parent ? parent.width : implicitWidth
    implicitHeight: items.length === 0 ? 0 : lines.implicitHeight

    component Chip: Rectangle {
        property string text
        implicitWidth: label.implicitWidth + 14
        implicitHeight: label.implicitHeight + 4
        radius: height / 2
        color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.12)
        Text {
            id: label
            anchors.centerIn: parent
            text: parent.text
            textFormat: Text.PlainText
            font: MainWindowStyle.secondary
            color: MainWindowStyle.primary
        }
    }

    // The width one line would take, never shown.
    Row {
        id: measure
        visible: false
        spacing: 6
        Repeater { model: flow.items; Chip { text: modelData } }
    }
    Column {
        id: lines
        spacing: 6
        Row {
            objectName: "flowFirstLine"
            spacing: 6
            Repeater { model: flow.items.slice(0, flow.firstCount); Chip { objectName: "chip"; text: modelData } }
        }
        Row {
            objectName: "flowSecondLine"
            visible: flow.twoLines
            spacing: 6
            Repeater { model: flow.items.slice(flow.firstCount); Chip { objectName: "chip"; text: modelData } }
        }
    }
}
