import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// A small pop-up menu of the chat views: a column of entries over the view, closed by a choice,
// by Escape or when it loses the keyboard focus. Each entry is a map: "text", "name" (its object
// name), and optionally "checked", "destructive" and "separator" (a divider line before it).
Rectangle {
    id: menu
    property var entries: []
    property bool opened: false
    signal chosen(int index)
    function popup(atX, atY) {
        x = atX
        y = atY
        opened = true
        forceActiveFocus()
    }
    function close() { opened = false }
    // As wide as its longest entry, from 220 up to `maximumWidth`; longer entries are cut.
    property real maximumWidth: 420
    readonly property real widestText: {
        var widest = 0
        for (var i = 0; i < entries.length; ++i)
            widest = Math.max(widest, metrics.advanceWidth(entries[i].text || ""))
        return widest
    }
    FontMetrics { id: metrics; font: DaxelTheme.bodyFont }
    visible: opened
    z: 1000
    width: Math.max(220, Math.min(maximumWidth, Math.ceil(widestText) + 36))
    height: entryColumn.implicitHeight + 8
    radius: 6
    color: "#2a2c33"
    border.color: DaxelTheme.hairline
    Keys.onEscapePressed: close()
    onActiveFocusChanged: if (!activeFocus) close()
    Accessible.role: Accessible.PopupMenu

    Column {
        id: entryColumn
        x: 4
        y: 4
        width: menu.width - 8
        Repeater {
            model: menu.entries
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: entryColumn.width
                Rectangle {
                    visible: entry.modelData.separator === true
                    width: parent.width
                    height: visible ? 9 : 0
                    color: "transparent"
                    Rectangle { anchors.centerIn: parent; width: parent.width - 8; height: 1; color: DaxelTheme.hairline }
                }
                Rectangle {
                    objectName: entry.modelData.name || ""
                    readonly property string text: entry.modelData.text
                    readonly property bool checked: entry.modelData.checked === true
                    width: parent.width
                    height: 24
                    radius: 4
                    color: area.containsMouse ? DaxelTheme.highlight : "transparent"
                    Text {
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.checked ? "\u2713" : ""
                        font: DaxelTheme.bodyFont
                        color: DaxelTheme.primaryText
                    }
                    Text {
                        id: label
                        x: 22
                        width: parent.width - 28
                        elide: Text.ElideRight
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.text
                        font: DaxelTheme.bodyFont
                        color: entry.modelData.destructive === true ? "#ff6b60" : DaxelTheme.primaryText
                    }
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: text
                    Accessible.checkable: entry.modelData.checked !== undefined
                    Accessible.checked: checked
                    Accessible.onPressAction: { menu.close(); menu.chosen(entry.index) }
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: { menu.close(); menu.chosen(entry.index) }
                    }
                }
            }
        }
    }
}
