import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The detail column: the view of the current destination. Sections drawn by other parts of the
// application come as an embedded component; sections not yet drawn show their stand-in card.
Item {
    id: content
    readonly property var shown: bridge.content
    onShownChanged: embedded.show()
    Component.onCompleted: embedded.show()

    // Gives the keyboard to the first control of the section shown (of the part its view names
    // `focusStart`, when it names one), as Tab from the window's top would, once the section is
    // made: a section just asked for may still be loading its pane.
    function focusFirstControl() {
        focusTries.tries = 0
        focusTries.restart()
        focusTries.tryNow()
    }
    Timer {
        id: focusTries
        property int tries: 0
        interval: 50
        repeat: true
        function tryNow() {
            const root = embedded.item
            const start = root ? (root.focusStart || root) : null
            const next = start ? start.nextItemInFocusChain(true) : null
            let inside = false
            for (let at = next; at && !inside; at = at.parent) inside = at === start
            if (inside) {
                next.forceActiveFocus(Qt.TabFocusReason)
                stop()
            } else if (++tries >= 20) {
                stop()
            }
        }
        onTriggered: tryNow()
    }

    // An embedded screen is made with its model, as a view of its own is: nothing in it runs or
    // draws before the model is there.
    Loader {
        id: embedded
        anchors.fill: parent
        function show() {
            setSource("")
            if (content.shown.kind === "embed") setSource(content.shown.component, {"model": content.shown.model})
        }
    }

    ScrollView {
        anchors.fill: parent
        visible: content.shown.kind === "placeholder"
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 12
            CardSurface {
                objectName: "placeholderCard"
                Layout.fillWidth: true
                Layout.margins: 20
                Column {
                    width: parent.width
                    spacing: 8
                    CardHeader { title: content.shown.name || ""; symbol: "" }
                    EmptyCardText { text: content.shown.detail || "" }
                }
            }
        }
    }
}
