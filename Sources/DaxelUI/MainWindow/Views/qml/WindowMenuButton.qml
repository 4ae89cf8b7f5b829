import QtQuick
import QtQuick.Controls

// The panel's round button into the main window: a click opens the Dashboard; holding it, or a
// secondary click, offers the principal sections the window has.
Item {
    id: button
    objectName: "windowMenuButton"
    width: 24
    height: 24
    property bool hovering: false

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.hovering ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.07)
        Behavior on color { ColorAnimation { duration: MainWindowStyle.reduceMotion ? 160 : 280 } }
    }
    CorvanelleMark {
        anchors.centerIn: parent
        size: 12
        tint: button.hovering ? "white" : Qt.rgba(1, 1, 1, 0.6)
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onEntered: button.hovering = true
        onExited: button.hovering = false
        onClicked: (mouse) => { if (mouse.button === Qt.RightButton) sections.popup(); else windowButton.click() }
        onPressAndHold: sections.popup()
    }
    Menu {
        id: sections
        Repeater {
            model: windowButton.items
            MenuItem {
                required property var modelData
                required property int index
                text: modelData.glyph + "  " + modelData.title
                // A screen reader speaks the words; the glyph is only drawn.
                Accessible.name: modelData.title
                onTriggered: windowButton.choose(index)
            }
        }
    }
    ToolTip.visible: hovering
    ToolTip.delay: 600
    ToolTip.text: windowButton.tooltip
    Accessible.role: Accessible.Button
    Accessible.name: windowButton.accessibilityLabel
    Accessible.description: windowButton.accessibilityHint
    // Tab stops here; Space and Return open the Dashboard, the menu key offers the sections.
    activeFocusOnTab: true
    Keys.onSpacePressed: windowButton.click()
    Keys.onReturnPressed: windowButton.click()
    Keys.onEnterPressed: windowButton.click()
    Keys.onMenuPressed: sections.popup()
    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: 13
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(0.52, 0.70, 1.0, 1)
        visible: button.activeFocus
    }
}
