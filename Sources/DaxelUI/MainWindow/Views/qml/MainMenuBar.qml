import QtQuick
import QtQuick.Controls

// The application's full menu as the main window's menu bar: the menus the menu controller
// installed, each item enabled and checked as its validation says. The key equivalents are
// bound by the window's shortcuts, which go through the same validation. F10 opens the first
// menu, Alt and a title's letter its menu (the window's controller takes those keys), and once the
// menus close the keyboard goes back where it was.
MenuBar {
    id: bar
    objectName: "mainMenuBar"

    /// Opens the menu of `title` (a title of the bar) as a click on it would.
    function openMenu(title) {
        if (!title || !title.menu || title.menu.visible) return
        rememberFocus()
        title.triggered()
    }

    /// `text` as a person reads it: Qt's doubled "&" only keeps it from being taken as a mnemonic
    /// mark.
    function readable(text) { return text ? text.replace(/&&/g, "&") : "" }

    /// The letter each title's menu opens by with Alt, in the titles' order: the first letter of
    /// the title not taken by a title before it ("" when every letter is taken).
    readonly property var mnemonics: {
        const letters = []
        for (const menu of bridge.menus) {
            let letter = ""
            for (const c of readable(menu.title).toUpperCase())
                if (c >= "A" && c <= "Z" && !letters.includes(c)) { letter = c; break }
            letters.push(letter)
        }
        return letters
    }
    /// Opens the menu whose mnemonic is `letter` (a capital); false when no title has it.
    function openByMnemonic(letter) {
        const index = mnemonics.indexOf(letter)
        if (letter === "" || index < 0 || index >= count) return false
        openMenu(itemAt(index))
        return true
    }

    // The keyboard goes back where it was once the bar's menus are closed: the bar keeps it on a
    // title otherwise, where the window's shortcuts no longer reach.
    property Item focusBefore: null
    /// Where the keyboard goes when nothing outside the bar had it: the window's content.
    property Item focusHome: null
    /// Whether `item` is the bar's, or a menu's over the window.
    function inMenus(item) {
        for (let at = item; at; at = at.parent)
            if (at === bar || at === Overlay.overlay) return true
        return false
    }
    function rememberFocus() {
        if (focusBefore) return
        const focused = Window.activeFocusItem
        focusBefore = focused && !inMenus(focused) ? focused : focusHome
    }
    function menusClosed() {
        for (let i = 0; i < count; ++i)
            if (itemAt(i).menu && itemAt(i).menu.visible) return
        const before = focusBefore
        focusBefore = null
        const focused = Window.activeFocusItem
        if (!focused || !inMenus(focused)) return
        focused.focus = false
        if (before && before.visible) before.forceActiveFocus()
    }

    // A title is named by its words, and is a menu item of the bar to a screen reader, as the
    // titles of Qt's other menu bars are. Qt Quick's title control answers with the bar's own
    // role whatever its Accessible.role says, so the control stays off the accessibility bus and
    // an element over it carries the title.
    //
    // A menu that closes while the pointer rests on its title, other than by a click or key on
    // that title (Escape, after a click opened it), leaves Qt's menu bar in its opening mode: the
    // next title hovered opens, and the click on it closes it again. The bar is told the menu
    // closed, as a second activation of the title would, once the event that closed it is over.
    delegate: MenuBarItem {
        id: title
        readonly property string words: menu ? bar.readable(menu.title) : ""
        objectName: "menuTitle." + words
        Accessible.ignored: true
        Item {
            anchors.fill: parent
            Accessible.role: Accessible.MenuItem
            Accessible.name: title.words
            Accessible.onPressAction: bar.openMenu(title)
        }

        // The title as the style draws it, its mnemonic's letter underlined.
        contentItem: Text {
            text: {
                const words = title.words
                const letter = (title.menu && bar.mnemonics[title.menu.index]) || ""
                const at = letter === "" ? -1 : words.toUpperCase().indexOf(letter)
                const escaped = part => part.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                if (at < 0) return escaped(words)
                return escaped(words.slice(0, at)) + "<u>" + escaped(words[at]) + "</u>" + escaped(words.slice(at + 1))
            }
            textFormat: Text.StyledText
            font: title.font
            color: title.palette.buttonText
            verticalAlignment: Text.AlignVCenter
        }

        // Set from the title's click or key until the event is over: its menu then opens or
        // closes by the bar's own doing.
        property bool activatedJustNow: false
        onPressed: bar.rememberFocus()
        onClicked: {
            activatedJustNow = true
            Qt.callLater(() => title.activatedJustNow = false)
        }
        Connections {
            target: title.menu
            function onAboutToShow() { bar.rememberFocus() }
            function onAboutToHide() {
                const stuck = !title.activatedJustNow && !title.pressed && title.hovered
                Qt.callLater(() => {
                    if (stuck && title.hovered && title.menu && !title.menu.visible) title.triggered()
                    bar.menusClosed()
                })
            }
        }
    }

    Instantiator {
        model: bridge.menus
        delegate: Menu {
            id: menu
            required property var modelData
            required property int index
            title: modelData.title
            Instantiator {
                model: menu.modelData.items
                delegate: MenuItem {
                    id: entry
                    required property var modelData
                    required property int index
                    text: modelData.separator ? "" : modelData.title
                    // The item's title, and its key at the right edge as the desktop's menus show it.
                    contentItem: Item {
                        readonly property real indicatorRoom: entry.checkable && entry.indicator ? entry.indicator.width + entry.spacing : 0
                        readonly property color ink: entry.down || entry.highlighted ? entry.palette.highlightedText : entry.palette.text
                        implicitWidth: indicatorRoom + label.implicitWidth + (keys.text !== "" ? 32 + keys.implicitWidth : 0)
                        implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)
                        Text {
                            id: label
                            objectName: "menuItemTitle"
                            x: parent.indicatorRoom
                            anchors.verticalCenter: parent.verticalCenter
                            text: bar.readable(entry.text)
                            font: entry.font
                            color: parent.ink
                            opacity: entry.enabled ? 1 : 0.5
                        }
                        Text {
                            id: keys
                            objectName: "menuItemKey"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.modelData.separator ? "" : (entry.modelData.shortcut || "")
                            font: entry.font
                            color: parent.ink
                            opacity: entry.enabled ? 0.7 : 0.4
                            // Told by the item's description instead: its name stays its title.
                            Accessible.ignored: true
                        }
                    }
                    Accessible.name: bar.readable(text)
                    Accessible.description: modelData.separator ? "" : (modelData.shortcut || "")
                    height: modelData.separator ? 1 : implicitHeight
                    // A separator is a line, not an item to stop at.
                    Accessible.ignored: modelData.separator
                    enabled: modelData.enabled && !modelData.separator
                    checkable: modelData.checkable
                    checked: modelData.checked
                    onTriggered: bridge.triggerMenuItem(menu.index, index)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
        onObjectAdded: (index, object) => bar.insertMenu(index, object)
        onObjectRemoved: (index, object) => bar.removeMenu(object)
    }
}
