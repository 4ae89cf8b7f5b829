import QtQuick
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// One piece of evidence behind a memory: the capture it cites (title, time, app and address),
// or that the capture was deleted, and the quoted excerpt. Read-only; its texts can be selected.
Rectangle {
    id: card
    property var item: ({})
    implicitHeight: stack.implicitHeight + 20
    radius: 8
    color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.06)
    // Read out as the capture it cites (or that it was deleted) and the excerpt.
    Accessible.role: Accessible.Grouping
    Accessible.name: (card.item.deleted === true ? wording.forDisplay("Source capture was deleted") : (card.item.title || ""))
                     + (card.item.quote !== undefined ? ", " + card.item.quote : "")

    ColumnLayout {
        id: stack
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 6
        RowLayout {
            visible: card.item.deleted !== true
            Layout.fillWidth: true
            Text {
                objectName: "evidenceTitle"
                Layout.fillWidth: true
                text: card.item.title || ""
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: MainWindowStyle.primary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                text: card.item.time || ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: MainWindowStyle.secondaryText
            }
        }
        TextEdit {
            objectName: "evidenceSubtitle"
            visible: card.item.deleted !== true
            Layout.fillWidth: true
            text: card.item.subtitle || ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            font.pixelSize: 11
            color: MainWindowStyle.secondaryText
            clip: true
            wrapMode: TextEdit.NoWrap
        }
        Text {
            objectName: "evidenceDeleted"
            visible: card.item.deleted === true
            Layout.fillWidth: true
            text: wording.forDisplay("Source capture was deleted")
            font.pixelSize: 12
            color: MainWindowStyle.secondaryText
            wrapMode: Text.Wrap
        }
        Rectangle {
            objectName: "evidenceExcerpt"
            visible: card.item.quote !== undefined
            Layout.fillWidth: true
            implicitHeight: quote.implicitHeight + 16
            radius: 6
            color: Qt.rgba(1, 0.84, 0, 0.12)
            TextEdit {
                id: quote
                anchors.fill: parent
                anchors.margins: 8
                text: card.item.quote || ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 12
                color: MainWindowStyle.primary
            }
        }
    }
}
