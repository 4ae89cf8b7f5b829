import QtQuick
import QtQuick.Controls

// The application's full menu as the main window's menu bar: the menus the menu controller
// installed, each item enabled and checked as its validation says. The key equivalents are
// bound by the window's shortcuts, which go through the same validation.
MenuBar {
    id: bar
    objectName: "mainMenuBar"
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
                    required property var modelData
                    required property int index
                    text: modelData.separator ? "" : modelData.title
                    // The doubled "&" only keeps Qt from taking it as a mnemonic mark: a screen
                    // reader reads the title itself.
                    Accessible.name: text.replace(/&&/g, "&")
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
