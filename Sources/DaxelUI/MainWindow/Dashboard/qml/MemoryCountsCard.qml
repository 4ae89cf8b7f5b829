import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// The memory's size: active memories, entities and captures, and the memories by kind.
CardSurface {
    id: card
    property var counts: ({})
    signal openList()
    Column {
        width: parent.width
        spacing: 10
        CardHeader {
            title: "Memory"
            symbol: Symbols.glyph("brain")
            LinkButton {
                objectName: "memoryCountsOpen"
                text: "Open"
                onClicked: card.openList()
            }
        }
        Row {
            spacing: 20
            Repeater { model: card.counts.figures || []; Metric { figure: modelData } }
        }
        EmptyCardText {
            objectName: "memoryCountsEmpty"
            visible: (card.counts.kinds || []).length === 0
            text: "No memories yet."
        }
        FlowRow {
            objectName: "memoryKinds"
            visible: (card.counts.kinds || []).length > 0
            items: card.counts.kinds || []
        }
    }
}
