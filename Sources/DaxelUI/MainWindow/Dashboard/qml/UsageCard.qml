import QtQuick
import QtQuick.Controls
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// Model usage: calls today and this week, the daily call guide, what was sent, calls per
// purpose, problem sends and the last send, with a link to the data-flow ledger.
CardSurface {
    id: card
    property var usage: ({})
    signal openLedger()
    Column {
        width: parent.width
        spacing: 8
        CardHeader {
            title: "Model usage"
            symbol: Symbols.glyph("cpu")
            LinkButton {
                objectName: "usageDataFlow"
                text: "Data flow"
                onClicked: card.openLedger()
            }
        }
        Row {
            spacing: 20
            Metric { objectName: "usageToday"; figure: card.usage.today || ({}) }
            Metric { figure: card.usage.week || ({}) }
        }
        ProgressBar {
            id: guide
            objectName: "usageGuideBar"
            visible: card.usage.hasBar === true
            width: parent.width
            from: 0
            to: 1
            value: card.usage.fraction || 0
            readonly property color tint: card.usage.barFull ? MainWindowStyle.error : MainWindowStyle.accent
            background: Rectangle {
                implicitHeight: 6
                radius: 3
                color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.12)
            }
            contentItem: Item {
                implicitHeight: 6
                Rectangle {
                    width: guide.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: guide.tint
                }
            }
            Accessible.name: "Daily call guide"
            Accessible.description: card.usage.barValue || ""
        }
        Column {
            width: parent.width
            spacing: 3
            Text {
                objectName: "usageSent"
                visible: card.usage.hasCalls === true
                text: card.usage.sent || ""
                font: MainWindowStyle.secondary
                color: MainWindowStyle.primary
            }
            Text {
                objectName: "usageTokens"
                visible: card.usage.hasCalls === true && (card.usage.tokens || "") !== ""
                text: card.usage.tokens || ""
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }
            Text {
                objectName: "usagePurposes"
                visible: card.usage.hasCalls === true
                width: parent.width
                text: card.usage.purposes || ""
                textFormat: Text.PlainText
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "usageNoCalls"
                visible: card.usage.hasCalls === false
                text: "No model calls this week."
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }
            Text {
                objectName: "usageProblems"
                visible: (card.usage.problems || "") !== ""
                text: card.usage.problems || ""
                font: MainWindowStyle.secondary
                color: MainWindowStyle.error
            }
            Text {
                objectName: "usageLast"
                visible: (card.usage.last || "") !== ""
                width: parent.width
                text: card.usage.last || ""
                textFormat: Text.PlainText
                font: MainWindowStyle.secondary
                color: MainWindowStyle.tertiaryText
                elide: Text.ElideRight
            }
        }
    }
}
