import QtQuick
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// The memory pipeline: whether it keeps up, and what waits, when it last ran and how often it
// failed this week.
CardSurface {
    id: card
    property var pipeline: ({})
    readonly property string health: pipeline.health || "healthy"
    Column {
        width: parent.width
        spacing: 8
        CardHeader { title: "Memory pipeline"; symbol: Symbols.glyph("gearshape.2") }
        TextEdit {
            objectName: "pipelineHealth"
            width: parent.width
            readOnly: true
            selectByMouse: card.health === "attention"
            wrapMode: Text.Wrap
            textFormat: TextEdit.PlainText
            font: MainWindowStyle.body
            text: Symbols.glyph(card.health === "healthy" ? "checkmark.circle"
                                : card.health === "working" ? "circle.dotted" : "exclamationmark.triangle")
                  + " " + (card.pipeline.healthText || "")
            color: card.health === "healthy" ? MainWindowStyle.secondaryText
                   : card.health === "working" ? MainWindowStyle.accent : MainWindowStyle.error
        }
        GridLayout {
            width: parent.width
            columns: 2
            columnSpacing: 12
            rowSpacing: 4
            Text { text: "Waiting"; font: MainWindowStyle.body; color: MainWindowStyle.secondaryText }
            Text { objectName: "pipelineWaiting"; text: card.pipeline.waiting || ""; font: MainWindowStyle.body; color: MainWindowStyle.primary }
            Text { text: "Last run"; font: MainWindowStyle.body; color: MainWindowStyle.secondaryText }
            Text {
                objectName: "pipelineLastRun"
                // A long last-run text wraps inside the card.
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: card.pipeline.lastRun || ""
                font: MainWindowStyle.body
                color: MainWindowStyle.primary
            }
            Text { text: "Failed this week"; font: MainWindowStyle.body; color: MainWindowStyle.secondaryText }
            Text { objectName: "pipelineFailed"; text: card.pipeline.failed || "0"; font: MainWindowStyle.body; color: MainWindowStyle.primary }
        }
    }
}
