import QtQuick
import Daxel.FieldAssist

// The round pencil above the button: a plain button that tells what to write.
Item {
    id: root
    objectName: "fieldAssistPencil"
    signal activated()
    signal hover(bool hovered)
    property bool hovered: false
    readonly property string toolTip: qsTr("Tell it what to write")
    width: 18
    height: 18

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Customize what to write")
    Accessible.description: root.toolTip
    Accessible.onPressAction: root.activated()

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: width / 2
        color: root.hovered ? FieldAssistStyle.hoverFill : FieldAssistStyle.fill
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.42)
    }
    Text {
        anchors.centerIn: parent
        text: FieldAssistStyle.glyph("pencil")
        font: FieldAssistStyle.symbolFont
        color: FieldAssistStyle.ink
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: { root.hovered = true; root.hover(true) }
        onExited: { root.hovered = false; root.hover(false) }
        onClicked: root.activated()
    }
}
