import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The chat history: the search row and, below it, the conversations in dated sections, or a
// spinner, an error or a message. Rename and delete are done in place inside the row.
Item {
    id: root
    // A ConversationListAdapter.
    property var list
    readonly property bool compact: list ? list.compact : false
    property string renamingID: ""
    property string renameText: ""
    property string confirmingDeleteID: ""
    readonly property alias searchField: searchInput

    function commitRename(id) {
        var text = renameText
        renamingID = ""
        list.rename(id, text)
    }
    function rowNamed(id) {
        for (var s = 0; s < sectionsRepeater.count; ++s) {
            var section = sectionsRepeater.itemAt(s)
            if (!section) continue
            var r = section.rowNamed(id)
            if (r) return r
        }
        return null
    }
    function scrollToHighlight() {
        if (!list || list.highlightedID.length === 0) return
        var row = rowNamed(list.highlightedID)
        if (!row) return
        var y = row.mapToItem(rows, 0, 0).y + row.height / 2 - scroll.height / 2
        scroll.contentY = Math.max(0, Math.min(y, scroll.contentHeight - scroll.height))
    }

    // The context menu of one row: Rename…, Pin or Unpin, and Delete….
    property var menuRow: ({})
    function openMenu(row, item, atX, atY) {
        menuRow = row
        var at = item.mapToItem(root, atX, atY)
        rowMenu.popup(Math.min(at.x, root.width - rowMenu.width), Math.min(at.y, root.height - rowMenu.height))
    }
    function menuChosen(index, chosenRow) {
        var row = chosenRow || menuRow
        if (index === 0) { renameText = row.title; renamingID = row.id }
        else if (index === 1) list.togglePin(row.id)
        else confirmingDeleteID = row.id
    }

    Connections {
        target: root.list
        function onSearchFocusTokenChanged() { searchInput.forceActiveFocus() }
        function onHighlightChanged() { Qt.callLater(root.scrollToHighlight) }
    }
    // The rows' ages ("now", "1 min. ago") move on while the list is on screen.
    Timer {
        interval: 15000
        repeat: true
        running: root.visible && root.Window.visibility !== Window.Hidden && root.Window.visibility !== Window.Minimized
                 && root.list !== null && root.list !== undefined
        onTriggered: root.list.refreshTimes()
    }
    Component.onCompleted: if (compact) searchInput.forceActiveFocus()

    Row {
        id: searchRow
        objectName: "searchRow"
        x: root.compact ? 12 : 10
        y: 8
        width: root.width - 2 * x
        height: 26
        spacing: 8
        Rectangle {
            objectName: "searchBox"
            width: parent.width - (newButton.visible ? newButton.width + parent.spacing : 0)
            height: 26
            radius: 7
            color: DaxelTheme.controlFill
            Row {
                x: 8
                width: parent.width - 16
                height: parent.height
                spacing: 6
                Symbol { anchors.verticalCenter: parent.verticalCenter; name: "magnifyingglass"; size: 11; weight: Font.Medium; color: DaxelTheme.tertiaryText }
                Item {
                    width: parent.width - 17 - (clearButton.visible ? clearButton.width + 6 : 0)
                    height: parent.height
                    TextInput {
                        id: searchInput
                        objectName: "searchField"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        text: root.list ? root.list.searchText : ""
                        font: DaxelTheme.bodyFont
                        color: DaxelTheme.primaryText
                        selectionColor: DaxelTheme.highlight
                        clip: true
                        activeFocusOnTab: true
                        onTextEdited: root.list.searchText = text
                        Keys.onReturnPressed: root.list.openHighlightedOrFirst()
                        Keys.onEnterPressed: root.list.openHighlightedOrFirst()
                        Keys.onDownPressed: root.list.moveHighlight(1)
                        Keys.onUpPressed: root.list.moveHighlight(-1)
                        // The highlighted row's menu from the keyboard: the menu key or Shift+F10
                        // opens it, F2 renames the row and Delete (with no search typed) deletes it.
                        Keys.onPressed: (event) => {
                            var slot = root.list && root.list.highlightedID.length > 0 ? root.rowNamed(root.list.highlightedID) : null
                            if (!slot) return
                            if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                                root.openMenu(slot.modelData, slot, 12, slot.height)
                                event.accepted = true
                            } else if (event.key === Qt.Key_F2) {
                                root.menuChosen(0, slot.modelData)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Delete && text.length === 0) {
                                root.menuChosen(2, slot.modelData)
                                event.accepted = true
                            }
                        }
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Search chats"
                    }
                    Text {
                        objectName: "searchPlaceholder"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchInput.text.length === 0 && !searchInput.inputMethodComposing
                        text: "Search chats"
                        font: DaxelTheme.bodyFont
                        color: DaxelTheme.tertiaryText
                        Accessible.ignored: true
                    }
                }
                Symbol {
                    id: clearButton
                    objectName: "clearSearch"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.list ? root.list.showsClearButton : false
                    name: "xmark.circle.fill"
                    size: 11
                    color: DaxelTheme.tertiaryText
                    Accessible.ignored: false
                    Accessible.role: Accessible.Button
                    Accessible.name: "Clear search"
                    Accessible.onPressAction: root.list.searchText = ""
                    FocusRing { onActivated: root.list.searchText = "" }
                    MouseArea { anchors.fill: parent; anchors.margins: -3; onClicked: root.list.searchText = "" }
                }
            }
        }
        HeaderIconButton {
            id: newButton
            objectName: "listNewChat"
            visible: !root.compact
            anchors.verticalCenter: parent.verticalCenter
            symbol: "square.and.pencil"
            label: "New chat"
            help: "New chat (Ctrl+N)"
            onPressed: root.list.newChat()
        }
    }

    Item {
        id: contentArea
        objectName: "listContent"
        y: searchRow.y + searchRow.height + 8
        width: root.width
        height: root.height - y
        readonly property string kind: root.list ? root.list.content : "empty"

        Column {
            objectName: "listMessage"
            visible: contentArea.kind === "error" || contentArea.kind === "noMatch" || contentArea.kind === "empty"
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 8
            Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: root.list ? root.list.messageSymbol : ""; size: 16; weight: Font.Light; color: DaxelTheme.tertiaryText }
            Text {
                objectName: "listMessageText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.list ? root.list.message : ""
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
            }
        }
        BusyIndicator {
            objectName: "listSpinner"
            visible: contentArea.kind === "spinner"
            running: visible
            anchors.centerIn: parent
            width: 20
            height: 20
        }
        Flickable {
            id: scroll
            objectName: "listScroll"
            visible: contentArea.kind === "rows"
            anchors.fill: parent
            contentWidth: width
            contentHeight: rows.height + 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Column {
                id: rows
                x: root.compact ? 8 : 6
                width: scroll.width - 2 * x
                spacing: 1
                Repeater {
                    id: sectionsRepeater
                    model: root.list ? root.list.sections : []
                    delegate: Column {
                        id: section
                        required property var modelData
                        width: rows.width
                        spacing: 1
                        function rowNamed(id) {
                            for (var i = 0; i < itemsRepeater.count; ++i) {
                                var r = itemsRepeater.itemAt(i)
                                if (r && r.rowID === id) return r
                            }
                            return null
                        }
                        Text {
                            objectName: "sectionHeader"
                            leftPadding: 8
                            rightPadding: 8
                            topPadding: 10
                            bottomPadding: 3
                            text: section.modelData.title
                            font.family: DaxelTheme.captionFont.family
                            font.pointSize: DaxelTheme.captionFont.pointSize
                            font.weight: DaxelTheme.captionFont.weight
                            font.letterSpacing: 0.2
                            color: DaxelTheme.tertiaryText
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Repeater {
                            id: itemsRepeater
                            model: section.modelData.items
                            delegate: Item {
                                id: slot
                                required property var modelData
                                readonly property string rowID: modelData.id
                                readonly property string state_: root.list ? root.list.rowState(rowID, root.renamingID, root.confirmingDeleteID) : "row"
                                objectName: "historySlot"
                                width: section.width
                                height: state_ === "row" ? conversationRow.implicitHeight : 40

                                ConversationRow {
                                    id: conversationRow
                                    objectName: "conversationRow"
                                    visible: slot.state_ === "row"
                                    width: parent.width
                                    height: parent.height
                                    item: slot.modelData
                                    list: root.list
                                    isSelected: root.list && root.list.selectedID === slot.rowID
                                    isHighlighted: root.list && root.list.highlightedID === slot.rowID
                                    Accessible.ignored: true
                                    // The row to a screen reader: pressed it opens; its menu's
                                    // items are its named actions.
                                    AccessibleActions {
                                        objectName: "rowAccessible"
                                        anchors.fill: parent
                                        name: [slot.modelData.title, slot.modelData.time].concat(
                                            (slot.modelData.detail || []).map(function(r) { return r.text }).join("")).join(", ")
                                        selected: conversationRow.isSelected
                                        actions: ["Rename", slot.modelData.pinAction || "Pin", "Delete"]
                                        onActivated: root.list.open(slot.rowID)
                                        onTriggered: (action) => root.menuChosen(action === "Rename" ? 0 : action === "Delete" ? 2 : 1, slot.modelData)
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                                        onClicked: (mouse) => {
                                            if (mouse.button === Qt.RightButton) root.openMenu(slot.modelData, conversationRow, mouse.x, mouse.y)
                                            else root.list.open(slot.rowID)
                                        }
                                    }
                                }
                                Rectangle {
                                    objectName: "renameRow"
                                    visible: slot.state_ === "renaming"
                                    anchors.fill: parent
                                    radius: 8
                                    color: DaxelTheme.highlight
                                    onVisibleChanged: if (visible) renameInput.forceActiveFocus()
                                    // A row made again while it is being renamed (the list re-sorted
                                    // under it) keeps the keyboard in its field.
                                    Component.onCompleted: if (visible) renameInput.forceActiveFocus()
                                    TextInput {
                                        id: renameInput
                                        objectName: "renameField"
                                        x: 8
                                        width: parent.width - 16
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: root.renameText
                                        font: DaxelTheme.bodyFont
                                        color: DaxelTheme.primaryText
                                        clip: true
                                        onTextEdited: root.renameText = text
                                        Keys.onReturnPressed: root.commitRename(slot.rowID)
                                        Keys.onEnterPressed: root.commitRename(slot.rowID)
                                        Keys.onEscapePressed: root.renamingID = ""
                                        activeFocusOnTab: true
                                        Accessible.role: Accessible.EditableText
                                        Accessible.name: "Chat name"
                                    }
                                    Text {
                                        x: 8
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: renameInput.text.length === 0
                                        text: "Chat name"
                                        font: DaxelTheme.bodyFont
                                        color: DaxelTheme.tertiaryText
                                    }
                                }
                                Rectangle {
                                    objectName: "deleteRow"
                                    visible: slot.state_ === "confirmingDelete"
                                    anchors.fill: parent
                                    radius: 8
                                    color: DaxelTheme.highlight
                                    Row {
                                        x: 8
                                        width: parent.width - 16
                                        height: parent.height
                                        spacing: 8
                                        Text {
                                            objectName: "deleteQuestion"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: parent.width - cancelButton.width - deleteButton.width - 2 * parent.spacing - 4
                                            text: root.list ? root.list.deleteQuestion(slot.modelData.title) : ""
                                            font: DaxelTheme.bodyFont
                                            color: DaxelTheme.primaryText
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                        Rectangle {
                                            id: cancelButton
                                            objectName: "cancelDelete"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: cancelText.implicitWidth + 14
                                            height: 20
                                            radius: 5
                                            color: DaxelTheme.controlFill
                                            Text { id: cancelText; anchors.centerIn: parent; text: "Cancel"; font: DaxelTheme.captionFont; color: DaxelTheme.primaryText }
                                            Accessible.role: Accessible.Button
                                            Accessible.name: "Cancel"
                                            Accessible.onPressAction: root.confirmingDeleteID = ""
                                            FocusRing { onActivated: root.confirmingDeleteID = "" }
                                            MouseArea { anchors.fill: parent; onClicked: root.confirmingDeleteID = "" }
                                        }
                                        Rectangle {
                                            id: deleteButton
                                            objectName: "confirmDelete"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: deleteText.implicitWidth + 14
                                            height: 20
                                            radius: 5
                                            color: Qt.rgba(1, 0.42, 0.38, 0.22)
                                            Text { id: deleteText; anchors.centerIn: parent; text: "Delete"; font: DaxelTheme.captionFont; color: "#ff8a80" }
                                            function confirm() { root.confirmingDeleteID = ""; root.list.remove(slot.rowID) }
                                            Accessible.role: Accessible.Button
                                            Accessible.name: "Delete"
                                            Accessible.onPressAction: confirm()
                                            FocusRing { onActivated: deleteButton.confirm() }
                                            MouseArea { anchors.fill: parent; onClicked: deleteButton.confirm() }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ChatMenu {
        id: rowMenu
        objectName: "rowMenu"
        entries: [
            {"text": "Rename\u2026", "name": "renameItem"},
            {"text": root.menuRow.pinAction || "Pin", "name": "pinItem"},
            {"text": "Delete\u2026", "name": "deleteItem", "separator": true, "destructive": true}
        ]
        onChosen: (index) => root.menuChosen(index)
    }
}
