import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// One figure: the number (grouped digits) above its label, one accessibility element.
Column {
    id: metric
    property var figure: ({})
    spacing: 0
    Text {
        objectName: "metricValue"
        text: metric.figure.value || "0"
        font.pixelSize: MainWindowStyle.metric.pixelSize
        font.weight: MainWindowStyle.metric.weight
        font.letterSpacing: -0.4
        color: MainWindowStyle.primary
    }
    Text {
        text: metric.figure.label || ""
        font: MainWindowStyle.secondary
        color: MainWindowStyle.secondaryText
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: (figure.value || "") + " " + (figure.label || "")
}
