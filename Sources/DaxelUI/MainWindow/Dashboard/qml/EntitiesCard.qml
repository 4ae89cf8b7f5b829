import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// A titled list of entities with how many memories name them; a row opens the entity.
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
                objectName: "entityRow_" + modelData.id
                symbol: Symbols.glyph(modelData.symbol)
                title: modelData.title
                detail: modelData.detail
                onClicked: card.open(modelData.id)
            }
        }
    }
}
