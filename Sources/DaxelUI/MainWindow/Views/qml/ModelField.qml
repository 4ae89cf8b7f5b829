import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One model identifier: a labelled field and, when there are suggestions, a menu of them that
// replaces the value.
RowLayout {
    id: field
    property string title
    property string value
    property var suggestions: []
    signal edited(string value)
    spacing: 6
    Label { text: field.title; font: MainWindowStyle.body; Layout.preferredWidth: 150 }
    TextField {
        objectName: "modelField." + field.title
        Layout.fillWidth: true
        text: field.value
        font: MainWindowStyle.body
        Accessible.name: field.title
        onTextEdited: field.edited(text)
    }
    ToolButton {
        visible: field.suggestions.length > 0
        text: "⌄"
        Accessible.name: field.title
        onClicked: menu.open()
        Menu {
            id: menu
            Instantiator {
                model: field.suggestions
                delegate: MenuItem {
                    required property string modelData
                    text: modelData
                    onTriggered: field.edited(modelData)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }
        }
    }
}
