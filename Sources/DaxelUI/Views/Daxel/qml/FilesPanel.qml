import QtQuick
import QtQuick.Controls
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The files tab: the kept items with a search, a browsed folder, or a previewed file, as the
// dropped-files engine's state chooses. Its only state of its own is the search text.
Item {
    id: panel
    required property var files

    component BackBar: Row {
        id: bar
        property string title: ""
        x: 14; width: panel.width - 28; height: 16 + 12
        spacing: 6
        AbstractButton {
            objectName: "back"
            implicitHeight: 24
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: wording.forDisplay("Back")
            background: Item {}
            contentItem: Row {
                spacing: 3
                Symbol { name: "chevron.left"; size: 11; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: wording.forDisplay("Back")
                    font: DaxelTheme.captionFont; color: DaxelTheme.secondaryText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: panel.files.goBack()
        }
        Text {
            objectName: "backTitle"
            width: bar.width - 60
            text: bar.title
            font: DaxelTheme.captionFont; color: DaxelTheme.tertiaryText
            elide: Text.ElideLeft
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // Preview screen.
    Item {
        objectName: "previewScreen"
        visible: panel.files.screen === "preview"
        anchors.fill: parent
        BackBar { id: previewBar; title: panel.files.backTitle }
        Loader {
            y: previewBar.height
            width: parent.width; height: parent.height - y
            active: parent.visible
            sourceComponent: FilePreview { files: panel.files }
        }
    }

    // Folder screen.
    Item {
        objectName: "folderScreen"
        visible: panel.files.screen === "folder"
        anchors.fill: parent
        BackBar { id: folderBar; title: panel.files.backTitle }
        ListView {
            objectName: "entries"
            visible: count > 0
            x: 8; y: folderBar.height
            width: parent.width - 16; height: parent.height - y - 8
            clip: true
            spacing: 2
            model: parent.visible ? panel.files.entries : []
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: EntryRow {
                required property var modelData
                width: ListView.view.width
                files: panel.files
                entry: modelData
            }
        }
        Text {
            objectName: "emptyFolder"
            visible: panel.files.entries.length === 0
            anchors.centerIn: parent
            text: wording.forDisplay("This folder is empty.")
            font: DaxelTheme.bodyFont; color: DaxelTheme.secondaryText
        }
    }

    // Shelf screen.
    Item {
        objectName: "shelfScreen"
        visible: panel.files.screen === "shelf"
        anchors.fill: parent
        Row {
            id: search
            x: 14; width: parent.width - 28; height: 20 + 16
            spacing: 8
            Symbol {
                name: "magnifyingglass"; size: 11
                color: DaxelTheme.tertiaryText
                anchors.verticalCenter: parent.verticalCenter
            }
            TextField {
                id: field
                objectName: "search"
                width: search.width - 11 - openFolder.width - 16 - 6
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: wording.forDisplay("Search your files")
                Accessible.name: placeholderText
                placeholderTextColor: DaxelTheme.tertiaryText
                font: DaxelTheme.bodyFont
                color: DaxelTheme.primaryText
                background: Item {}
                text: panel.files.query
                onTextEdited: panel.files.query = text
            }
            AbstractButton {
                id: openFolder
                objectName: "openFolder"
                implicitHeight: 24  // a pointer's target of 24 high around its one line
                hoverEnabled: true
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: wording.forDisplay("Open folder")
                Accessible.description: folderTip.text
                // Wrapped within the panel and kept inside it, ending at the button's right edge.
                ToolTip {
                    id: folderTip
                    objectName: "openFolderTip"
                    visible: openFolder.hovered
                    delay: 500
                    text: wording.forDisplay("Show the corvan-daxel folder in Finder")
                    readonly property real room: panel.width - 28
                    width: Math.min(implicitWidth, room)
                    x: openFolder.width - width
                    y: openFolder.height + 4
                    contentItem: Text {
                        text: folderTip.text
                        font: DaxelTheme.captionFont
                        color: folderTip.palette.toolTipText
                        wrapMode: Text.Wrap
                    }
                }
                background: Item {}
                contentItem: Row {
                    spacing: 4
                    Symbol { name: "folder"; size: 11; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: wording.forDisplay("Open folder")
                        font: DaxelTheme.captionFont; color: DaxelTheme.secondaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onClicked: panel.files.openFolder()
            }
        }
        // Where the folder is, when nothing could open it, with its path to copy.
        Rectangle {
            id: folderNotice
            objectName: "folderNotice"
            visible: panel.files.unopenedFolder !== ""
            x: 14; y: search.height
            width: parent.width - 28
            height: visible ? noticeColumn.implicitHeight + 16 : 0
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.08)
            Column {
                id: noticeColumn
                x: 10; y: 8
                width: parent.width - 20
                spacing: 6
                Text {
                    objectName: "folderNoticeText"
                    width: parent.width
                    text: wording.forDisplay("No application opened the folder. It is here:")
                    font: DaxelTheme.captionFont; color: DaxelTheme.secondaryText
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "folderNoticePath"
                    width: parent.width
                    text: panel.files.unopenedFolder
                    textFormat: Text.PlainText
                    font: DaxelTheme.captionFont; color: DaxelTheme.primaryText
                    wrapMode: Text.WrapAnywhere
                }
                Row {
                    spacing: 12
                    AbstractButton {
                        objectName: "copyFolderPath"
                        implicitWidth: Math.max(24, implicitContentWidth)
                        implicitHeight: 24
                        Accessible.name: wording.forDisplay("Copy")
                        background: Item {}
                        contentItem: Text { text: wording.forDisplay("Copy"); font: DaxelTheme.captionFont; color: DaxelTheme.accent; verticalAlignment: Text.AlignVCenter }
                        onClicked: panel.files.copyFolderPath()
                    }
                    AbstractButton {
                        objectName: "dismissFolderNotice"
                        implicitWidth: Math.max(24, implicitContentWidth)
                        implicitHeight: 24
                        Accessible.name: wording.forDisplay("Dismiss")
                        background: Item {}
                        contentItem: Text { text: wording.forDisplay("Dismiss"); font: DaxelTheme.captionFont; color: DaxelTheme.secondaryText; verticalAlignment: Text.AlignVCenter }
                        onClicked: panel.files.dismissFolderNotice()
                    }
                }
            }
        }
        ListView {
            objectName: "rows"
            visible: count > 0
            x: 8; y: search.height + (folderNotice.visible ? folderNotice.height + 6 : 0)
            width: parent.width - 16; height: parent.height - y - 8
            clip: true
            spacing: 2
            model: panel.files.rows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: FileRow {
                required property var modelData
                width: ListView.view.width
                files: panel.files
                item: modelData
            }
        }
        Column {
            objectName: "emptyState"
            visible: panel.files.rows.length === 0
            x: 24; width: parent.width - 48
            readonly property real below: search.height + (folderNotice.visible ? folderNotice.height + 6 : 0)
            y: below + (parent.height - below - height) / 2
            spacing: 8
            Symbol {
                name: "tray.and.arrow.down"; size: 22
                color: DaxelTheme.tertiaryText
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                objectName: "emptyText"
                width: parent.width
                text: panel.files.emptyText
                font: DaxelTheme.bodyFont; color: DaxelTheme.secondaryText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
