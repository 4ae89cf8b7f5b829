import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// Fenced code: unwrapped, scrolling sideways, with "Copy code" over its top-trailing corner
// while the pointer is over it.
Item {
    id: root
    property string code: ""
    signal copyRequested(string code)
    property bool hovering: hover.hovered

    width: parent ? parent.width : implicitWidth
    implicitHeight: codeText.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(0, 0, 0, 0.28)
        border.width: 1
        border.color: DaxelTheme.hairline
    }
    Flickable {
        anchors.fill: parent
        anchors.margins: 10
        contentWidth: codeText.implicitWidth
        contentHeight: codeText.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        TextEdit {
            id: codeText
            objectName: "codeText"
            text: root.code
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.NoWrap
            readOnly: true
            selectByMouse: true
            font: DaxelTheme.monoFont
            color: DaxelTheme.primaryText
        }
    }
    // "doc.on.doc": two overlapping sheets.
    Item {
        id: copyButton
        objectName: "copyCodeButton"
        opacity: root.hovering || activeFocus ? 1 : 0
        anchors.top: parent.top
        anchors.right: parent.right
        width: 10 + 12
        height: 10 + 12
        Rectangle {
            x: 9; y: 6; width: 7; height: 9; radius: 1.5
            color: "transparent"; border.width: 1; border.color: DaxelTheme.secondaryText
        }
        Rectangle {
            x: 6; y: 9; width: 7; height: 9; radius: 1.5
            color: Qt.rgba(0.11, 0.12, 0.14, 1); border.width: 1; border.color: DaxelTheme.secondaryText
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Copy code"
        FocusRing { onActivated: root.copyRequested(root.code) }
        MouseArea {
            id: copyArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.copyRequested(root.code)
        }
        ToolTipText { objectName: "copyCodeToolTip"; visible: copyArea.containsMouse }
    }
    component ToolTipText: Rectangle {
        anchors.top: parent.bottom
        anchors.right: parent.right
        width: tip.implicitWidth + 10
        height: tip.implicitHeight + 6
        radius: 4
        color: Qt.rgba(0, 0, 0, 0.85)
        Text { id: tip; objectName: "copyCodeToolTipText"; anchors.centerIn: parent; text: "Copy code"; font: DaxelTheme.captionFont; color: DaxelTheme.primaryText }
    }
    HoverHandler { id: hover }
}
