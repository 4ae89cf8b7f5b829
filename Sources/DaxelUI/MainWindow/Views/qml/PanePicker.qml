import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A row of segments, one per pane, at its natural size and centred. It keeps nothing: the
// segment shown selected is always `selection`, and a click only reports the pane picked.
Item {
    id: picker
    property string selection: ""
    /// Each pane as { pane, title, glyph }, in display order.
    property var panes: []
    signal select(string pane)
    implicitHeight: row.implicitHeight + 20
    Accessible.role: Accessible.PageTabList
    Accessible.name: wording.forDisplay("Pane")

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0
        Repeater {
            model: picker.panes
            delegate: Button {
                required property var modelData
                objectName: "pane." + modelData.pane
                checkable: false
                highlighted: modelData.pane === picker.selection
                flat: modelData.pane !== picker.selection
                // An "&" in a title is text, not a mnemonic mark.
                text: modelData.glyph + "  " + modelData.title.replace(/&/g, "&&")
                font: MainWindowStyle.body
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                onClicked: picker.select(modelData.pane)
            }
        }
    }
}
