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
    onClicked: popup.open()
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

    Menu {
        id: popup
        objectName: menuButton.objectName + "Menu"
        y: menuButton.height
        // The "All …" option, then this divider, then the options.
        MenuSeparator { visible: menuButton.separateFirst; height: visible ? implicitHeight : 0 }
    }
    Instantiator {
        model: menuButton.options
        delegate: MenuItem {
            required property var modelData
            objectName: menuButton.objectName + "_" + (modelData.value === "" ? "all" : modelData.value)
            text: modelData.label
            font: MainWindowStyle.body
            checkable: true
            checked: modelData.value === menuButton.value
            contentItem: Text {
                readonly property real indicatorPadding: parent.checkable && parent.indicator ? parent.indicator.width + parent.spacing : 0
                leftPadding: indicatorPadding
                text: parent.text
                textFormat: Text.PlainText
                font: parent.font
                color: parent.palette.windowText
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            onTriggered: menuButton.chosen(modelData.value)
        }
        onObjectAdded: (index, object) => popup.insertItem(index === 0 ? 0 : index + 1, object)
        onObjectRemoved: (index, object) => popup.removeItem(object)
    }
}
