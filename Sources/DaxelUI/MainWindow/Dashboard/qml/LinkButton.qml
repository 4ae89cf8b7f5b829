import QtQuick
import QtQuick.Controls
import "qrc:/DaxelUI/MainWindow/qml"

// A borderless button drawn as a link in the secondary font.
AbstractButton {
    id: link
    property color color: MainWindowStyle.accent
    padding: 0
    font: MainWindowStyle.secondary
    contentItem: Text {
        text: link.text
        font: link.font
        color: link.color
    }
    background: null
    Accessible.role: Accessible.Link
    Accessible.name: text
}
