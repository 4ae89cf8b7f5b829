import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The main window: the sidebar and the current section side by side, the title bar's back,
// forward and "Go to…" buttons with the section's title and subtitle, the command palette over
// everything and the menu bar. The sidebar's width and collapsed state are remembered.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Daxel"
    width: 1120
    height: 740
    minimumWidth: 800
    minimumHeight: 600
    color: MainWindowStyle.windowBackground
    menuBar: MainMenuBar { id: mainMenuBar; focusHome: window.contentItem }

    property bool sidebarCollapsed: false
    onSidebarCollapsedChanged: bridge.sidebarVisibilityChanged(sidebarCollapsed)

    // The style follows the desktop's display settings.
    Binding { target: MainWindowStyle; property: "reduceMotion"; value: bridge.reduceMotion }
    Binding { target: MainWindowStyle; property: "reduceTransparency"; value: bridge.reduceTransparency }
    Binding { target: MainWindowStyle; property: "increaseContrast"; value: bridge.increaseContrast }
    /// Each time the window comes on screen the stored collapsed state applies again.
    function appeared() { sidebarCollapsed = bridge.sidebarCollapsed() }

    // The menu's key equivalents, enabled as their items are (⌘ is Ctrl, ⌥ Alt, ⌃ Super). They
    // are made once per set of menus; a validation changes only their enabled state.
    Instantiator {
        model: bridge.menuShortcuts
        delegate: Shortcut {
            required property var modelData
            required property int index
            sequence: modelData.sequence
            enabled: bridge.menuShortcutsEnabled[index] === true
            context: Qt.WindowShortcut
            onActivated: bridge.triggerMenuItem(modelData.menu, modelData.item)
        }
    }

    // The keyboard never acts unseen: an item Tab or Shift+Tab gives the focus is scrolled into
    // view in every scrolling area that holds it, innermost first, with a small margin. Focus that
    // moves for other reasons (a click, a list re-making its rows while it scrolls) moves nothing.
    // A control says why it has the focus; for a bare text input or edit the window says whether
    // a Tab is being handled ("tabbing", set from the controller).
    property bool tabbing: false
    function revealFocus(item) {
        if (!item) return
        const byTab = item.focusReason !== undefined
                ? item.focusReason === Qt.TabFocusReason || item.focusReason === Qt.BacktabFocusReason
                : tabbing
        if (!byTab) return
        for (let holder = item.parent; holder; holder = holder.parent) {
            if (holder.contentY === undefined || holder.contentHeight === undefined
                    || holder.contentItem === undefined || holder.originY === undefined) continue
            const box = item.mapToItem(holder.contentItem, 0, 0, item.width, item.height)
            const margin = 12
            const top = holder.originY
            const bottom = Math.max(top, holder.originY + holder.contentHeight - holder.height)
            let y = holder.contentY
            if (box.y + box.height + margin > y + holder.height) y = box.y + box.height + margin - holder.height
            if (box.y - margin < y) y = box.y - margin
            y = Math.max(top, Math.min(bottom, y))
            if (y !== holder.contentY) holder.contentY = y
        }
    }
    onActiveFocusItemChanged: revealFocus(activeFocusItem)

    // F10 opens the menu bar's first menu, as in the desktop's other applications.
    Shortcut {
        sequence: "F10"
        context: Qt.WindowShortcut
        onActivated: mainMenuBar.openMenu(mainMenuBar.itemAt(0))
    }

    // Back and forward as the desktop's browsers and file managers have them.
    Shortcut {
        sequence: "Alt+Left"
        enabled: bridge.canGoBack
        context: Qt.WindowShortcut
        onActivated: bridge.goBack()
    }
    Shortcut {
        sequence: "Alt+Right"
        enabled: bridge.canGoForward
        context: Qt.WindowShortcut
        onActivated: bridge.goForward()
    }

    Connections {
        target: bridge
        function onManualHelp(text) {
            manualDialogLoader.active = true
            manualDialogLoader.item.help = text
            manualDialogLoader.item.open()
        }
        function onWindowAction(action) {
            switch (action) {
            case "performClose:": window.close(); break
            case "performMiniaturize:": window.showMinimized(); break
            case "performZoom:":
                if (window.visibility === Window.Maximized) window.showNormal(); else window.showMaximized()
                break
            case "toggleFullScreen:":
                if (window.visibility === Window.FullScreen) window.showNormal(); else window.showFullScreen()
                break
            case "toggleSidebar:": window.sidebarCollapsed = !window.sidebarCollapsed; break
            case "showKeyboardShortcuts": shortcutsDialogLoader.active = true; shortcutsDialogLoader.item.open(); break
            // Another window opened a section here: the keys go to its first control.
            case "focusSectionContent": detail.focusFirstControl(); break
            default: {
                // The editing commands go to the focused item when it can do them.
                const name = action.replace(":", "")
                const target = window.activeFocusItem
                if (target && typeof target[name] === "function") target[name]()
            }
            }
        }
    }

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal

        Sidebar {
            id: sidebar
            objectName: "sidebar"
            visible: !window.sidebarCollapsed
            SplitView.minimumWidth: 190
            SplitView.preferredWidth: bridge.sidebarWidth
            SplitView.maximumWidth: 320
            onWidthChanged: if (visible) bridge.sidebarWidthMeasured(width)
        }

        ColumnLayout {
            SplitView.fillWidth: true
            spacing: 0

            RowLayout {
                objectName: "toolbar"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                spacing: 4
                ToolButton {
                    objectName: "backButton"
                    // A pointer's target of at least 24×24 around its one glyph.
                    Layout.minimumWidth: 28
                    text: "‹"
                    font.pixelSize: 18
                    enabled: bridge.canGoBack
                    Accessible.name: "Back"
                    ToolTip.visible: hovered
                    ToolTip.text: bridge.backHelp
                    onClicked: bridge.goBack()
                }
                ToolButton {
                    objectName: "forwardButton"
                    Layout.minimumWidth: 28
                    text: "›"
                    font.pixelSize: 18
                    enabled: bridge.canGoForward
                    Accessible.name: "Forward"
                    ToolTip.visible: hovered
                    ToolTip.text: bridge.forwardHelp
                    onClicked: bridge.goForward()
                }
                Column {
                    Layout.leftMargin: 6
                    Text {
                        objectName: "windowTitle"
                        text: bridge.title
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: MainWindowStyle.primary
                    }
                    Text {
                        objectName: "windowSubtitle"
                        visible: text !== ""
                        text: bridge.subtitle
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.secondaryText
                    }
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "paletteButton"
                    Layout.minimumWidth: 28
                    text: "⌕"
                    font.pixelSize: 16
                    Accessible.name: "Go to…"
                    ToolTip.visible: hovered
                    ToolTip.text: bridge.paletteHelp
                    onClicked: bridge.togglePalette()
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }

            SectionContent {
                id: detail
                objectName: "sectionContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // A change of section cross-fades the column; a change inside a section does not.
                property string shownSection: bridge.section
                onShownSectionChanged: fade.restart()
                NumberAnimation {
                    id: fade
                    target: detail
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: MainWindowStyle.reduceMotion ? 150 : MainWindowStyle.motionDuration
                    easing.type: MainWindowStyle.reduceMotion ? Easing.InOutQuad : Easing.OutCubic
                }
            }
        }
    }

    Item {
        id: paletteLayer
        anchors.fill: parent
        z: 10
        visible: opacity > 0
        opacity: bridge.paletteVisible ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: MainWindowStyle.reduceMotion ? 100 : 150; easing.type: Easing.OutQuad }
        }
        Loader {
            anchors.fill: parent
            active: bridge.paletteVisible
            sourceComponent: CommandPalette {}
        }
    }

    // Help › Keyboard Shortcuts: every key of the menus, as the menu bar holds them, the
    // window's own back and forward keys, and F10 and each title's Alt and letter for the menu
    // bar. The Help dialogs are made when first asked for.
    Loader {
        id: shortcutsDialogLoader
        active: false
        sourceComponent: Dialog {
            id: shortcutsDialog
            objectName: "keyboardShortcutsDialog"
            title: "Keyboard Shortcuts"
            anchors.centerIn: Overlay.overlay
            width: Math.min(460, window.width - 40)
            height: Math.min(implicitHeight, window.height - 40)
            modal: true
            focus: true
            standardButtons: Dialog.Close
            readonly property var rows: {
                const list = []
                const menus = bridge.menus
                for (let m = 0; m < menus.length; ++m)
                    for (const item of menus[m].items)
                        if (!item.separator && item.shortcut !== "")
                            list.push({ "title": item.title.replace(/&&/g, "&"), "keys": item.shortcut })
                list.push({ "title": "Back", "keys": "Alt+Left" })
                list.push({ "title": "Forward", "keys": "Alt+Right" })
                list.push({ "title": "Open the first menu", "keys": "F10" })
                for (let m = 0; m < menus.length; ++m)
                    if (mainMenuBar.mnemonics[m])
                        list.push({ "title": "Open the " + menus[m].title.replace(/&&/g, "&") + " menu",
                                    "keys": "Alt+" + mainMenuBar.mnemonics[m] })
                return list
            }
            // The list scrolls inside a window too short for it; the note below it stays seen.
            contentItem: ColumnLayout {
                spacing: 10
                ListView {
                    id: shortcutsList
                    objectName: "keyboardShortcutsList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: contentHeight
                    implicitHeight: contentHeight
                    clip: true
                    focus: true
                    keyNavigationEnabled: true
                    model: shortcutsDialog.rows
                    ScrollBar.vertical: ScrollBar { policy: shortcutsList.contentHeight > shortcutsList.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
                    Accessible.role: Accessible.List
                    Accessible.name: "Keyboard Shortcuts"
                    delegate: RowLayout {
                        required property var modelData
                        width: ListView.view.width - 14
                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.title + ": " + modelData.keys
                        Text {
                            Layout.fillWidth: true
                            text: modelData.title
                            elide: Text.ElideRight
                            font: MainWindowStyle.body
                            color: MainWindowStyle.primary
                        }
                        Text {
                            text: modelData.keys
                            font: MainWindowStyle.body
                            color: MainWindowStyle.secondaryText
                        }
                    }
                }
                Text {
                    objectName: "keyboardShortcutsNote"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "The shortcuts that work in every application are in Settings › Shortcuts."
                    font: MainWindowStyle.secondary
                    color: MainWindowStyle.secondaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

    }

    // Help › Manual where no program of this desktop shows the manual: where to read it; or,
    // where none is installed (the program runs from where it was built), where its text is.
    // The menu controller says which.
    Loader {
        id: manualDialogLoader
        active: false
        sourceComponent: Dialog {
            id: manualDialog
            objectName: "manualDialog"
            property string help
            title: "Manual"
            anchors.centerIn: Overlay.overlay
            width: Math.min(460, window.width - 40)
            modal: true
            focus: true
            standardButtons: Dialog.Close
            contentItem: Text {
                objectName: "manualDialog.text"
                wrapMode: Text.Wrap
                text: manualDialog.help
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
