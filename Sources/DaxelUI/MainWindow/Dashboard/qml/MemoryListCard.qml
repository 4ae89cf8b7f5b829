import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// A titled list of memories: each row shows its kind, statement and age and opens the memory.
CardSurface {
    id: card
    property string title
    property string symbol
    property var rows: []
    property string empty
    signal open(string id)
    Column {
        width: parent.width
        spacing: 6
        CardHeader { title: card.title; symbol: Symbols.glyph(card.symbol) }
        EmptyCardText { visible: card.rows.length === 0; text: card.empty }
        Repeater {
            model: card.rows
            DashboardRow {
                objectName: "memoryRow_" + modelData.id
                symbol: Symbols.glyph(modelData.symbol)
                title: modelData.title
                detail: modelData.detail
                onClicked: card.open(modelData.id)
            }
        }
    }
}
