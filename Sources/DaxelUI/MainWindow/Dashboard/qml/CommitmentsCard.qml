import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// The open commitments with their due day and an "Overdue" or "Due soon" badge.
CardSurface {
    id: card
    property var rows: []
    signal open(string id)
    Column {
        width: parent.width
        spacing: 6
        CardHeader { title: "Open commitments"; symbol: Symbols.glyph("flag") }
        EmptyCardText {
            visible: card.rows.length === 0
            text: "No open commitments. Promises you make in captured text show up here."
        }
        Repeater {
            model: card.rows
            DashboardRow {
                objectName: "commitmentRow_" + modelData.id
                symbol: Symbols.glyph("flag")
                title: modelData.title
                detail: modelData.detail
                badge: modelData.badge
                badgeColor: modelData.badgeWarning ? MainWindowStyle.error : MainWindowStyle.accent
                onClicked: card.open(modelData.id)
            }
        }
    }
}
