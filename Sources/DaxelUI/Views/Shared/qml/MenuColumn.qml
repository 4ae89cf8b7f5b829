import QtQuick

// The column of a pop-up menu's entries, walked by the keys: Up and Down (wrapping) move over the
// entries that can be chosen, from the checked one or else the first, Home and End go to the
// ends, Return, Enter or Space choose the entry the keys are on. An entry is a child with
// `choosable: true` while it is visible (headers, dividers and hidden rows are passed over); it
// is chosen by calling its `triggered()`, and it shows itself as the keys' entry by reading
// `keysOn`: the column's `currentItem` while `keysActive`.
// The menu gives the column the keyboard focus, or forwards its keys to it, when it opens.
Column {
    id: column
    // The entry the keys are on, counted over the entries that can be chosen.
    property int current: 0
    // Whether the keys are in this menu: while false no entry is shown as the keys' one.
    property bool keysActive: activeFocus
    readonly property var entries: {
        var list = []
        for (var i = 0; i < children.length; ++i) {
            var child = children[i]
            if (child.choosable === true && child.visible) list.push(child)
        }
        // In the order shown: a repeater's rows are restacked after their creation without the
        // children list telling.
        list.sort(function(a, b) { return a.y - b.y })
        return list
    }
    readonly property Item currentItem: current >= 0 && current < entries.length ? entries[current] : null
    readonly property Item keysOn: keysActive ? currentItem : null

    /// Puts the keys on the first checked entry, else on the first.
    function start() {
        forceLayout()
        current = 0
        for (var i = 0; i < entries.length; ++i)
            if (entries[i].checked === true) { current = i; break }
    }
    function step(by) {
        if (entries.length > 0) current = (current + by + entries.length) % entries.length
    }
    Keys.onUpPressed: step(-1)
    Keys.onDownPressed: step(1)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Home) current = 0
        else if (event.key === Qt.Key_End) current = Math.max(0, entries.length - 1)
        else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                 && currentItem) currentItem.triggered()
        else return
        event.accepted = true
    }
}
