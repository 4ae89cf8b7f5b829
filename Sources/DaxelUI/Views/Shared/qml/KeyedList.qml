import QtQuick

// A list of rows that follows its model and that the keyboard walks. `rows` is replaced whenever
// what it lists changes: the row at the top stays where it was (new rows above it push nothing
// out of view), unless the list was scrolled to its start, where new rows show. Tab reaches the
// list, Up and Down, Home and End, Page Up and Page Down move the focused row, and Return, Enter
// or Space opens it (`open`); a click on a row should call `clickRow`, which focuses the row it
// opens. A row takes the focus by binding `focus: ListView.view.focusedID === <its identifier>`,
// so that the focused row holds the keyboard's focus, wears its ring and is on the
// accessibility bus.
ListView {
    id: list
    property var rows: []
    /// The field of a row that identifies it.
    property string idRole: "id"
    /// The focused row's identifier; "" before the list first takes the focus.
    property string focusedID: ""
    /// Where the walk starts when the focused row is gone: the selected row, else the first.
    property string selectedID: ""
    signal open(string id)

    model: []
    activeFocusOnTab: true
    keyNavigationEnabled: false
    onRowsChanged: replaceRows(rows || [])
    Component.onCompleted: replaceRows(rows || [])

    function replaceRows(next) {
        const top = contentY - originY > 0 ? itemAt(width / 2, contentY + 1) : null
        const keptID = top && top.modelData ? top.modelData[idRole] : ""
        const offset = top ? contentY - top.y : 0
        model = next
        if (keptID === "" || keptID === undefined) return
        const index = indexOfID(keptID)
        if (index < 0) return
        positionViewAtIndex(index, ListView.Beginning)
        contentY = contentY + offset
    }
    function indexOfID(id) {
        const shown = model || []
        for (let i = 0; i < shown.length; ++i)
            if (shown[i][idRole] === id) return i
        return -1
    }
    /// Takes the keyboard's focus on the focused row, else the selected one, else the first.
    function enter() {
        const shown = model || []
        if (indexOfID(focusedID) < 0)
            focusedID = indexOfID(selectedID) >= 0 ? selectedID : (shown.length > 0 ? shown[0][idRole] : "")
        forceActiveFocus(Qt.TabFocusReason)
        const at = indexOfID(focusedID)
        if (at >= 0) positionViewAtIndex(at, ListView.Contain)
    }
    function moveTo(index) {
        const shown = model || []
        if (shown.length === 0) return
        const at = Math.max(0, Math.min(shown.length - 1, index))
        focusedID = shown[at][idRole]
        positionViewAtIndex(at, ListView.Contain)
    }
    function clickRow(id) {
        focusedID = id
        forceActiveFocus(Qt.MouseFocusReason)
        open(id)
    }
    function pageRows() {
        const shown = itemAtIndex(Math.max(0, indexOfID(focusedID)))
        return Math.max(1, Math.floor(height / Math.max(1, shown ? shown.height + spacing : 40)))
    }

    onActiveFocusChanged: if (activeFocus && indexOfID(focusedID) < 0) enter()
    Keys.onPressed: (event) => {
        const at = indexOfID(focusedID)
        switch (event.key) {
        case Qt.Key_Up: moveTo(at < 0 ? 0 : at - 1); break
        case Qt.Key_Down: moveTo(at < 0 ? 0 : at + 1); break
        case Qt.Key_Home: moveTo(0); break
        case Qt.Key_End: moveTo((model || []).length - 1); break
        case Qt.Key_PageUp: moveTo(at - pageRows()); break
        case Qt.Key_PageDown: moveTo(at + pageRows()); break
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            if (at >= 0) open(focusedID)
            break
        default: return
        }
        event.accepted = true
    }
}
