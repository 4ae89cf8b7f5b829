import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// The user's reminders: a scan of the memory from the header, a field that adds one from a
// sentence (previewing the time it names), the open ones, and the done ones behind a fold.
CardSurface {
    id: card
    property QtObject model: null
    property var reminders: ({})
    property bool showDone: false
    readonly property var openRows: reminders.open || []
    readonly property var doneRows: reminders.done || []

    function submit() {
        if (card.model.addReminder(field.text)) field.text = ""
        field.forceActiveFocus()
    }

    Column {
        width: parent.width
        spacing: 8
        CardHeader {
            title: "Reminders"
            symbol: Symbols.glyph("bell")
            Row {
                spacing: 8
                BusyIndicator {
                    objectName: "remindersScanning"
                    visible: card.reminders.isScanning === true
                    running: visible
                    width: 16
                    height: 16
                    // The whole 16 points for the spinner, none for the style's padding.
                    padding: 0
                    anchors.verticalCenter: parent.verticalCenter
                    ToolTip.visible: visible && scanHover.hovered
                    ToolTip.text: "Checking your memory for things you owe"
                    HoverHandler { id: scanHover }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: countText.implicitWidth + 12
                    implicitHeight: countText.implicitHeight + 2
                    radius: height / 2
                    color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.15)
                    Text {
                        id: countText
                        objectName: "remindersCount"
                        anchors.centerIn: parent
                        text: card.reminders.count || "0"
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.secondaryText
                    }
                }
                ToolButton {
                    objectName: "remindersScan"
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: card.reminders.canScan === true
                    text: Symbols.glyph("arrow.clockwise")
                    font: MainWindowStyle.body
                    flat: true
                    padding: 2
                    // A pointer's target of at least 24×24 around its one glyph.
                    implicitWidth: Math.max(24, implicitContentWidth + leftPadding + rightPadding)
                    implicitHeight: Math.max(24, implicitContentHeight + topPadding + bottomPadding)
                    ToolTip.visible: hovered
                    ToolTip.text: "Look for new reminders in your memory"
                    Accessible.name: "Look for new reminders in your memory"
                    onClicked: card.model.scanReminders()
                }
            }
        }
        Rectangle {
            width: parent.width
            implicitHeight: composer.implicitHeight + 14
            radius: 8
            color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.08)
            RowLayout {
                id: composer
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.topMargin: 7
                anchors.bottomMargin: 7
                spacing: 8
                Text {
                    text: Symbols.glyph("plus")
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.secondaryText
                }
                TextField {
                    id: field
                    objectName: "reminderField"
                    Layout.fillWidth: true
                    background: null
                    padding: 0
                    font: MainWindowStyle.body
                    placeholderText: "Add a reminder…"
                    Accessible.name: placeholderText
                    onAccepted: card.submit()
                }
                Text {
                    objectName: "reminderPreview"
                    readonly property string preview: card.model && field.text !== "" ? card.model.reminderPreview(field.text) : ""
                    visible: preview !== ""
                    text: preview
                    font: MainWindowStyle.secondary
                    color: MainWindowStyle.accent
                }
            }
        }
        EmptyCardText {
            objectName: "remindersEmpty"
            visible: card.openRows.length === 0
            text: "Nothing to do. Add one above (try \"call Noor tomorrow 5pm\"), or things you promise in your messages and email will show up here."
        }
        Repeater {
            model: card.openRows
            ReminderRow { objectName: "reminderRow_" + modelData.id; dashboard: card.model; item: modelData }
        }
        Item {
            visible: card.doneRows.length > 0
            width: parent.width
            implicitHeight: doneLine.implicitHeight + 4
            RowLayout {
                id: doneLine
                anchors.fill: parent
                anchors.topMargin: 4
                LinkButton {
                    objectName: "remindersDoneToggle"
                    text: Symbols.glyph(card.showDone ? "chevron.down" : "chevron.right") + " " + (card.reminders.doneLabel || "")
                    color: MainWindowStyle.secondaryText
                    Accessible.name: card.reminders.doneLabel || ""
                    onClicked: card.showDone = !card.showDone
                }
                Item { Layout.fillWidth: true }
                LinkButton {
                    objectName: "remindersClear"
                    visible: card.showDone
                    text: "Clear"
                    onClicked: card.model.clearDoneReminders()
                }
            }
        }
        Repeater {
            model: card.showDone ? card.doneRows : []
            ReminderRow { objectName: "reminderRow_" + modelData.id; dashboard: card.model; item: modelData }
        }
    }
}
