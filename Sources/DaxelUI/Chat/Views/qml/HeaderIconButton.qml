import QtQuick
import QtQuick.Controls
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// A small square symbol button of the chat headers; the header that places it attaches its
// keyboard shortcut.
Item {
    id: root
    property string symbol: ""
    property string label: ""
    // The tooltip, with the shortcut in parentheses.
    property string help: ""
    signal pressed()
    // A pointer's target of 24×24 at least.
    width: 24
    height: 24
    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        size: 12
        weight: Font.Medium
        color: DaxelTheme.secondaryText
    }
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: help
    Accessible.onPressAction: root.pressed()
    FocusRing { onActivated: root.pressed() }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.pressed()
    }
    ToolTip.visible: area.containsMouse && help.length > 0
    ToolTip.text: help
    ToolTip.delay: 600
}
