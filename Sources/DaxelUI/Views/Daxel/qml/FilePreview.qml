import QtQuick
import QtQuick.Controls
import Daxel.Panel
import Daxel.Files
import "qrc:/DaxelUI/Shared/qml"

// One previewed file: a header with its icon, name, Open, Show in Finder and a drag handle, and
// below it the image, the PDF's pages, the beginning of its text or a note that there is none.
Item {
    id: preview
    required property var files

    Row {
        id: header
        objectName: "header"
        x: 14; y: 6
        width: preview.width - 28; height: 20
        spacing: 8
        Image {
            objectName: "icon"
            width: 20; height: 20
            sourceSize: Qt.size(20, 20)
            cache: false
            source: preview.files.previewIcon
        }
        Text {
            objectName: "name"
            width: header.width - 20 - open.width - reveal.width - handle.width - 4 * 8
            text: preview.files.previewName
            font: DaxelTheme.bodyFont; color: DaxelTheme.primaryText
            elide: Text.ElideMiddle
            anchors.verticalCenter: parent.verticalCenter
        }
        AbstractButton {
            id: open
            objectName: "open"
            hoverEnabled: true
            anchors.verticalCenter: parent.verticalCenter
            ToolTip.visible: hovered
            ToolTip.text: wording.forDisplay("Open in its own app")
            Accessible.name: wording.forDisplay("Open")
            background: Item {}
            contentItem: Row {
                spacing: 4
                Symbol { name: "arrow.up.forward.app"; size: 11; anchors.verticalCenter: parent.verticalCenter }
                Text { text: wording.forDisplay("Open"); font: DaxelTheme.captionFont; color: DaxelTheme.secondaryText }
            }
            onClicked: preview.files.openExternally(preview.files.previewPath)
        }
        AbstractButton {
            id: reveal
            objectName: "reveal"
            hoverEnabled: true
            implicitWidth: 18; implicitHeight: 18
            anchors.verticalCenter: parent.verticalCenter
            ToolTip.visible: hovered
            ToolTip.text: wording.forDisplay("Show in Finder")
            Accessible.name: wording.forDisplay("Show in Finder")
            background: Item {}
            contentItem: Symbol { name: "magnifyingglass.circle"; size: 13; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
            onClicked: preview.files.reveal(preview.files.previewPath)
        }
        Item {
            id: handle
            objectName: "dragHandle"
            width: 18; height: 18
            anchors.verticalCenter: parent.verticalCenter
            Symbol {
                anchors.centerIn: parent
                name: "hand.draw"; size: 12
                color: DaxelTheme.tertiaryText
            }
            FileDragSource { id: drag; objectName: "drag"; uri: preview.files.previewURI; area: handleArea }
            MouseArea {
                id: handleArea
                anchors.fill: parent
                hoverEnabled: true
                drag.target: drag
                ToolTip.visible: containsMouse
                ToolTip.text: wording.forDisplay("Drag this file anywhere")
            }
        }
    }
    Rectangle {
        id: divider
        y: header.y + header.height + 6
        width: preview.width; height: 1
        color: DaxelTheme.hairline
        opacity: 0.3
    }
    Item {
        id: room
        objectName: "content"
        y: divider.y + 1
        width: preview.width; height: preview.height - y

        BusyIndicator {
            objectName: "loading"
            visible: preview.files.previewKind === "loading"
            running: visible
            width: 24; height: 24
            anchors.centerIn: parent
        }
        PixelImage {
            objectName: "image"
            visible: preview.files.previewKind === "image"
            x: 10; y: 10; width: room.width - 20; height: room.height - 20
            image: preview.files.previewImage
        }
        Loader {
            objectName: "pdf"
            active: preview.files.previewKind === "pdf"
            anchors.fill: parent
            sourceComponent: PDFKitView { files: preview.files }
        }
        Flickable {
            objectName: "text"
            visible: preview.files.previewKind === "text"
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: textColumn.height + 28
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Column {
                id: textColumn
                x: 14; y: 14
                width: room.width - 28
                spacing: 6
                TextEdit {
                    objectName: "body"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: preview.files.previewText
                    font.family: DaxelTheme.monoFont.family
                    font.pointSize: 11.5
                    color: DaxelTheme.primaryText
                    selectionColor: DaxelTheme.highlight
                }
                Text {
                    objectName: "truncatedNote"
                    visible: preview.files.previewTruncated
                    text: wording.forDisplay("Showing the first part. Open the file for the rest.")
                    font: DaxelTheme.captionFont; color: DaxelTheme.tertiaryText
                }
            }
        }
        Column {
            objectName: "unsupported"
            visible: preview.files.previewKind === "unsupported"
            anchors.centerIn: parent
            spacing: 8
            Image {
                width: 56; height: 56
                sourceSize: Qt.size(56, 56)
                cache: false
                source: preview.files.previewIcon
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                text: wording.forDisplay("No preview for this kind of file.")
                font: DaxelTheme.bodyFont; color: DaxelTheme.secondaryText
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
