import QtQuick
import QtQuick.Controls
import "qrc:/DaxelUI/MainWindow/qml"

// A small capsule naming how directly a memory or entity was observed, explained on hover.
Rectangle {
    id: badge
    property string label: ""
    property string help: ""
    property color textColor: MainWindowStyle.secondaryText
    implicitWidth: text.implicitWidth + 10
    implicitHeight: text.implicitHeight + 2
    radius: height / 2
    color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.15)
    Text {
        id: text
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: badge.textColor
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && badge.help !== ""
    ToolTip.text: badge.help
    ToolTip.delay: 500
    Accessible.role: Accessible.StaticText
    Accessible.name: badge.label
    Accessible.description: badge.help
}
