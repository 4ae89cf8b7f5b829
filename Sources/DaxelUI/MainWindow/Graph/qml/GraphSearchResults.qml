import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Daxel.Graph
import "qrc:/DaxelUI/MainWindow/qml"
import "GraphSymbols.js" as Symbols

// The list under the Graph toolbar's search field: the entities in view that match, best first;
// a click reveals one and closes the list. With none in view it offers to look the text up in
// the whole memory, or says that nothing matches when the section has no memory lookup.
FloatingSurface {
    id: list
    objectName: "graphSearchResults"
    property var graph
    /// The tallest the list may be: where the screen has something below it that it must not
    /// cover, its rows scroll inside it.
    property real maximumHeight: Number.POSITIVE_INFINITY
    signal dismiss()
    topPadding: 4
    bottomPadding: 4
    implicitWidth: 260
    Accessible.role: Accessible.List
    Accessible.name: "Search results"

    Flickable {
        id: scroller
        objectName: "searchResultsScroller"
        width: list.width
        height: Math.min(entries.implicitHeight, Math.max(0, list.maximumHeight - list.topPadding - list.bottomPadding))
        contentWidth: width
        contentHeight: entries.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            id: rowsBar
            objectName: "searchResultsScrollBar"
            policy: scroller.contentHeight > scroller.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        Column {
            id: entries
            // The rows end where the scroll bar begins.
            width: list.width - (rowsBar.policy === ScrollBar.AlwaysOn ? rowsBar.width : 0)
            Repeater {
                model: list.graph ? list.graph.searchResults : []
                delegate: Item {
                    objectName: "searchResultRow"
                    width: entries.width
                    height: row.implicitHeight + 10
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.name + ", " + modelData.kindTitle
                    Accessible.onPressAction: choose()
                    function choose() {
                        // Revealing empties the search text, which takes this row away: keep what
                        // the second step needs first.
                        const results = list
                        results.graph.reveal(modelData.id)
                        results.dismiss()
                    }
                    Rectangle {
                        anchors.fill: parent
                        color: hover.containsMouse ? Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g,
                                                             MainWindowStyle.primary.b, 0.06) : "transparent"
                    }
                    RowLayout {
                        id: row
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 8
                        GraphKindSwatch {
                            kind: modelData.kind
                            dark: MainWindowStyle.windowBackground.hslLightness < 0.5
                            Layout.preferredWidth: 10
                            Layout.preferredHeight: 10
                        }
                        Text {
                            text: modelData.name
                            font.pixelSize: 12
                            color: MainWindowStyle.primary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                            Accessible.ignored: true
                        }
                        Item { Layout.minimumWidth: 8 }
                        Text {
                            text: modelData.kindTitle
                            font.pixelSize: 12
                            color: MainWindowStyle.secondaryText
                            Accessible.ignored: true
                        }
                    }
                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: parent.choose()
                    }
                }
            }
            Item {
                objectName: "memorySearchButton"
                visible: list.graph && list.graph.searchResults.length === 0 && list.graph.canSearchMemory
                width: entries.width
                height: visible ? memoryRow.implicitHeight + 12 : 0
                Accessible.role: Accessible.Button
                Accessible.name: memoryLabel.text
                Accessible.onPressAction: list.graph.submitSearch()
                Row {
                    id: memoryRow
                    x: 10; y: 6
                    spacing: 6
                    Text {
                        text: Symbols.glyph("magnifyingglass")
                        font.pixelSize: 12
                        color: MainWindowStyle.secondaryText
                        Accessible.ignored: true
                    }
                    Text {
                        id: memoryLabel
                        text: list.graph ? list.graph.memorySearchTitle : ""
                        font.pixelSize: 12
                        color: MainWindowStyle.primary
                        Accessible.ignored: true
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: list.graph.submitSearch() }
            }
            Text {
                objectName: "noMatchText"
                visible: list.graph && list.graph.searchResults.length === 0 && !list.graph.canSearchMemory
                width: entries.width
                padding: 10
                text: "No entity in view matches."
                font.pixelSize: 12
                color: MainWindowStyle.secondaryText
            }
        }
    }
}
