import QtQuick
import QtQuick.Controls

// Where a file or folder is when no application could show it: the sentence, the path to copy
// and Dismiss. Copy says "Copied." for 3 s once it has copied, on screen and on the
// accessibility bus. Every text is on the bus with its role; the notice is an alert named by its
// sentence and path.
Rectangle {
    id: notice
    property string text: ""
    property string path: ""
    property font font
    property color textColor: "gray"
    property color pathColor: "black"
    property color actionColor: "blue"
    /// The object names of the parts, as the view's tests know them.
    property string partName: "pathNotice"
    property string copyName: partName + "Copy"
    property string dismissName: partName + "Dismiss"
    property bool copied: false
    signal copy()
    signal dismiss()

    implicitHeight: column.implicitHeight + 16
    radius: 8
    onPathChanged: copied = false
    onVisibleChanged: copied = false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: notice.text + " " + notice.path

    Timer {
        interval: 3000
        running: notice.copied && notice.visible
        onTriggered: notice.copied = false
    }
    Column {
        id: column
        x: 10; y: 8
        width: parent.width - 20
        spacing: 6
        Text {
            objectName: notice.partName + "Text"
            width: parent.width
            text: notice.text
            font: notice.font; color: notice.textColor
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: notice.partName + "Path"
            width: parent.width
            text: notice.path
            textFormat: Text.PlainText
            font: notice.font; color: notice.pathColor
            wrapMode: Text.WrapAnywhere
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            spacing: 12
            AbstractButton {
                id: copyButton
                objectName: notice.copyName
                implicitWidth: Math.max(24, implicitContentWidth)
                implicitHeight: 24
                focusPolicy: Qt.StrongFocus
                text: notice.copied ? wording.forDisplay("Copied.") : wording.forDisplay("Copy")
                Accessible.name: text
                background: Item {}
                contentItem: Text {
                    text: copyButton.text
                    font: notice.font; color: notice.actionColor
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                onClicked: {
                    notice.copy()
                    notice.copied = true
                }
                Rectangle {
                    anchors.fill: parent; anchors.margins: -2; radius: 4
                    color: "transparent"; border.width: 2; border.color: notice.actionColor
                    visible: copyButton.visualFocus
                }
            }
            AbstractButton {
                id: dismissButton
                objectName: notice.dismissName
                implicitWidth: Math.max(24, implicitContentWidth)
                implicitHeight: 24
                focusPolicy: Qt.StrongFocus
                text: wording.forDisplay("Dismiss")
                Accessible.name: text
                background: Item {}
                contentItem: Text {
                    text: dismissButton.text
                    font: notice.font; color: notice.textColor
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                onClicked: notice.dismiss()
                Rectangle {
                    anchors.fill: parent; anchors.margins: -2; radius: 4
                    color: "transparent"; border.width: 2; border.color: notice.actionColor
                    visible: dismissButton.visualFocus
                }
            }
        }
    }
}
