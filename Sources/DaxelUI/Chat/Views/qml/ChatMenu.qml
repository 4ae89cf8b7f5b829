import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// A small pop-up menu of the chat views: a column of entries over the view, closed by a choice,
// by Escape or when it loses the keyboard focus. Each entry is a map: "text", "name" (its object
// name), and optionally "checked", "destructive" and "separator" (a divider line before it).
// The arrow keys move through the entries (from the checked one, else the first), Home and End
// go to the ends, Return, Enter or Space choose.
Rectangle {
    id: menu
    property var entries: []
    property bool opened: false
    // The entry the keys are on.
    property alias current: entryColumn.current
    signal chosen(int index)
    function popup(atX, atY) {
        x = atX
        y = atY
        opened = true
        entryColumn.start()
        forceActiveFocus()
    }
    function close() { opened = false }
    function choose(index) {
        close()
        chosen(index)
    }
    Keys.forwardTo: [entryColumn]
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

    MenuColumn {
        id: entryColumn
        x: 4
        y: 4
        width: menu.width - 8
        keysActive: menu.activeFocus
        Repeater {
            model: menu.entries
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                readonly property bool choosable: true
                readonly property bool checked: modelData.checked === true
                function triggered() { menu.choose(index) }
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
                    readonly property bool isCurrent: entryColumn.keysOn === entry
                    color: area.containsMouse || isCurrent ? DaxelTheme.highlight : "transparent"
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
                    Accessible.focused: isCurrent
                    Accessible.onPressAction: menu.choose(entry.index)
                    MouseArea {
                        id: area
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: menu.choose(entry.index)
                        onContainsMouseChanged: if (containsMouse) menu.current = entry.index
                    }
                }
            }
        }
    }
}
