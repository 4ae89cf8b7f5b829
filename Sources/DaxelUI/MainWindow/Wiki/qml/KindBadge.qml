import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// A small capsule naming an entity's kind in capitals.
Rectangle {
    property string label: ""
    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    radius: 4
    color: Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b, 0.18)
    Text {
        id: text
        anchors.centerIn: parent
        text: parent.label
        textFormat: Text.PlainText
        font.pixelSize: 9
        font.bold: true
        font.letterSpacing: 0.4
        color: MainWindowStyle.accent
    }
}
