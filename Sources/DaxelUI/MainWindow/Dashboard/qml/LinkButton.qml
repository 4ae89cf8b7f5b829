import QtQuick
import QtQuick.Controls
import "qrc:/DaxelUI/MainWindow/qml"

// A borderless button drawn as a link in the secondary font, a pointer's target of at least 24×24
// around its words.
AbstractButton {
    id: link
    property color color: MainWindowStyle.accent
    padding: 0
    implicitWidth: Math.max(24, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(24, implicitContentHeight + topPadding + bottomPadding)
    font: MainWindowStyle.secondary
    contentItem: Text {
        text: link.text
        font: link.font
        color: link.color
        verticalAlignment: Text.AlignVCenter
    }
    background: null
    Accessible.role: Accessible.Link
    Accessible.name: text
}
