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
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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
        KeyedList {
            objectName: "entries"
            visible: count > 0
            x: 8; y: folderBar.height
            width: parent.width - 16; height: parent.height - y - 8
            clip: true
            spacing: 2
            idRole: "path"
            rows: parent.visible ? panel.files.entries : []
            onOpen: (path) => panel.files.enter(path)
            Accessible.role: Accessible.List
            Accessible.name: folderBar.title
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
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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
                Keys.onDownPressed: shelfRows.enter()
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
                    // Below the folder's notice while it shows: the tip never covers it.
                    y: openFolder.height + 4 + (folderNotice.visible ? folderNotice.height + 6 : 0)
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
        PathNotice {
            id: folderNotice
            objectName: "folderNotice"
            partName: "folderNotice"
            copyName: "copyFolderPath"
            dismissName: "dismissFolderNotice"
            visible: panel.files.unopenedFolder !== ""
            x: 14; y: search.height
            width: parent.width - 28
            height: visible ? implicitHeight : 0
            color: Qt.rgba(1, 1, 1, 0.08)
            text: wording.forDisplay("No application opened the folder. It is here:")
            path: panel.files.unopenedFolder
            font: DaxelTheme.captionFont
            textColor: DaxelTheme.secondaryText
            pathColor: DaxelTheme.primaryText
            actionColor: DaxelTheme.accent
            onCopy: panel.files.copyFolderPath()
            onDismiss: panel.files.dismissFolderNotice()
        }
        KeyedList {
            id: shelfRows
            objectName: "rows"
            visible: count > 0
            x: 8; y: search.height + (folderNotice.visible ? folderNotice.height + 6 : 0)
            width: parent.width - 16; height: parent.height - y - 8
            clip: true
            spacing: 2
            rows: panel.files.rows
            onOpen: (id) => panel.files.openItem(id)
            Accessible.role: Accessible.List
            Accessible.name: wording.forDisplay("Search your files")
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
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    // Where a file is when nothing showed it, over the folder's and the preview's screens.
    PathNotice {
        objectName: "revealNotice"
        partName: "revealNotice"
        visible: panel.files.unopenedFolder !== "" && panel.files.screen !== "shelf"
        x: 14; width: parent.width - 28
        y: parent.height - height - 8
        z: 2
        color: DaxelTheme.material
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
        text: wording.forDisplay("No application opened the folder. It is here:")
        path: panel.files.unopenedFolder
        font: DaxelTheme.captionFont
        textColor: DaxelTheme.secondaryText
        pathColor: DaxelTheme.primaryText
        actionColor: DaxelTheme.accent
        onCopy: panel.files.copyFolderPath()
        onDismiss: panel.files.dismissFolderNotice()
    }
}
