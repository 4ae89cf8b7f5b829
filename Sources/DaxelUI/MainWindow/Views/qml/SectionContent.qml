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
