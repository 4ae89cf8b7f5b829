import QtQuick
import QtQuick.Controls
import "qrc:/DaxelUI/MainWindow/qml"

// A pop-up choice: a button showing the chosen option that opens a menu of the options, the
// "All …" option first and set apart by a divider. The title is not shown; it names the
// control to accessibility.
Button {
    id: menuButton
    property string title: ""
    property var options: []
    property string value: ""
    property bool separateFirst: true
    signal chosen(string value)
    readonly property string shownLabel: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === value) return options[i].label
        return ""
    }
    text: shownLabel + "  ⌄"
    font: MainWindowStyle.secondary
    flat: false
    padding: 4
    leftPadding: 8
    rightPadding: 8
    Accessible.name: title
    onClicked: {
        if (!popup) popup = menuComponent.createObject(menuButton)
        popup.open()
    }
    // Options name captured applications: their labels are drawn as plain text.
    contentItem: Text {
        objectName: menuButton.objectName + "Label"
        text: menuButton.text
        textFormat: Text.PlainText
        font: menuButton.font
        color: menuButton.palette.buttonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    /// The menu, made the first time it is opened: a section's first frame makes no menu items.
    property Menu popup: null
    Component {
        id: menuComponent
        Menu {
            id: menu
            objectName: menuButton.objectName + "Menu"
            y: menuButton.height
            // The "All …" option, then this divider, then the options.
            MenuSeparator { visible: menuButton.separateFirst; height: visible ? implicitHeight : 0 }
            Instantiator {
                model: menuButton.options
                delegate: MenuItem {
                    id: option
                    required property var modelData
                    objectName: menuButton.objectName + "_" + (modelData.value === "" ? "all" : modelData.value)
                    text: modelData.label
                    font: MainWindowStyle.body
                    checkable: true
                    checked: modelData.value === menuButton.value
                    // The check and the label drawn here, the label as plain text; the style's
                    // indicator images are not used.
                    indicator: null
                    arrow: null
                    contentItem: Row {
                        spacing: 4
                        Text {
                            width: 16
                            text: option.checked ? "✓" : ""
                            font: option.font
                            color: option.palette.windowText
                        }
                        Text {
                            objectName: "optionLabel"
                            text: option.text
                            textFormat: Text.PlainText
                            font: option.font
                            color: option.palette.windowText
                            elide: Text.ElideRight
                        }
                    }
                    // Choosing rebuilds the options, and with them this item: the menu closes
                    // first and the choice is reported once the item's own handling is over.
                    onTriggered: {
                        const value = modelData.value
                        menu.close()
                        Qt.callLater(() => menuButton.chosen(value))
                    }
                }
                onObjectAdded: (index, object) => menu.insertItem(index === 0 ? 0 : index + 1, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }
}
