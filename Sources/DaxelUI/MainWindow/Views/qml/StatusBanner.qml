import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A dismissible confirmation or failure: the error when there is one, else the message; nothing
// at all, taking no space, when neither is set.
Item {
    id: banner
    property string message: ""
    property string error: ""
    signal dismiss()
    readonly property string shown: error !== "" ? error : message
    visible: shown !== ""
    width: parent ? parent.width : implicitWidth
    implicitHeight: visible ? content.implicitHeight + 24 : 0

    // Made only while there is something to show: most screens open without a banner.
    Loader {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        active: banner.shown !== ""
        sourceComponent: Rectangle {
            implicitHeight: row.implicitHeight + 20
            radius: 8
            color: MainWindowStyle.cardFill
            RowLayout {
                id: row
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Text {
                    text: banner.error !== "" ? "⚠" : "✓"
                    color: banner.error !== "" ? MainWindowStyle.error : MainWindowStyle.secondaryText
                    font: MainWindowStyle.body
                    Accessible.ignored: true
                }
                Text {
                    Layout.fillWidth: true
                    text: banner.shown
                    // Confirmations name stored things (an entity, a host): shown as plain text.
                    textFormat: Text.PlainText
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                Button {
                    objectName: "bannerDismiss"
                    text: "Dismiss"
                    flat: true
                    font: MainWindowStyle.body
                    onClicked: banner.dismiss()
                }
            }
        }
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: shown
}
