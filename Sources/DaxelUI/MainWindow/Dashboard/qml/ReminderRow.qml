import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// One reminder: its checkbox, title and details (the due time, orange once past while open;
// where it was found), and, under the pointer, the time and delete buttons.
Item {
    id: row
    property QtObject dashboard: null
    property var item: ({})
    readonly property bool hovering: hover.hovered
    property bool editingDue: false
    width: parent ? parent.width : implicitWidth
    implicitHeight: line.implicitHeight + 8

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: row.hovering ? Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.08)
                            : "transparent"
    }
    HoverHandler { id: hover }

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 10

        ToolButton {
            objectName: "reminderCheck"
            Layout.alignment: Qt.AlignTop
            flat: true
            padding: 0
            // A pointer's target of 24 square around the circle.
            implicitWidth: 24
            implicitHeight: 24
            text: Symbols.glyph(row.item.isDone ? "checkmark.circle.fill" : "circle")
            font.pixelSize: 16
            contentItem: Text {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: parent.text
                font: parent.font
                color: row.item.isDone ? MainWindowStyle.accent : MainWindowStyle.secondaryText
            }
            background: null
            Accessible.name: row.item.isDone ? "Mark not done" : "Mark done"
            onClicked: row.dashboard.toggleReminder(row.item.id)
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 3
            Text {
                objectName: "reminderTitle"
                width: parent.width
                text: row.item.title || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: MainWindowStyle.body.pixelSize
                font.weight: Font.Medium
                font.strikeout: row.item.isDone === true
                color: row.item.isDone ? MainWindowStyle.secondaryText : MainWindowStyle.primary
            }
            Row {
                visible: row.item.hasDue === true || (row.item.origin || "") !== ""
                spacing: 6
                Text {
                    objectName: "reminderDue"
                    visible: row.item.hasDue === true
                    text: Symbols.glyph("clock") + " " + (row.item.due || "")
                    font: MainWindowStyle.secondary
                    color: row.item.overdue ? MainWindowStyle.error : MainWindowStyle.secondaryText
                }
                Text {
                    objectName: "reminderOrigin"
                    visible: (row.item.origin || "") !== ""
                    text: Symbols.glyph("sparkles") + " " + (row.item.origin || "")
                    textFormat: Text.PlainText
                    font: MainWindowStyle.secondary
                    color: MainWindowStyle.tertiaryText
                    HoverHandler { id: originHover }
                    ToolTip.visible: originHover.hovered
                    ToolTip.text: row.item.originHelp || ""
                }
            }
        }
        ToolButton {
            id: timeButton
            objectName: "reminderTimeButton"
            // Kept while its popover is open, wherever the pointer is.
            visible: (row.hovering || row.editingDue) && row.item.isDone !== true
            Layout.alignment: Qt.AlignTop
            text: Symbols.glyph("calendar.badge.clock")
            font: MainWindowStyle.body
            flat: true
            ToolTip.visible: hovered
            ToolTip.text: "Set a reminder time"
            Accessible.name: "Set a reminder time"
            onClicked: {
                popoverLoader.active = true
                popoverLoader.item.openAt(row.dashboard.dueEditorStart(row.item.id))
            }
            // The popover and its editor are made at the first press, not with every row.
            Loader {
                id: popoverLoader
                active: false
                sourceComponent: Popup {
                    id: popover
                    objectName: "duePopover"
                    parent: timeButton
                    onOpened: row.editingDue = true
                    onClosed: row.editingDue = false
                    y: timeButton.height
                    x: timeButton.width - width
                    padding: 14
                    focus: true
                    // Sized to the editor and its buttons.
                    ColumnLayout {
                        spacing: 10
                        focus: true
                        // Return sets the time, as the popover's default button.
                        Keys.onReturnPressed: popover.commit()
                        Keys.onEnterPressed: popover.commit()
                        DueTimeEditor { id: editor }
                        RowLayout {
                            Layout.fillWidth: true
                            Button {
                                objectName: "dueNoTime"
                                visible: row.item.hasDue === true
                                text: "No time"
                                onClicked: {
                                    row.dashboard.clearReminderDue(row.item.id)
                                    popover.close()
                                }
                            }
                            Item { Layout.fillWidth: true }
                            Button {
                                objectName: "dueSet"
                                text: "Set"
                                highlighted: true
                                onClicked: popover.commit()
                            }
                        }
                    }
                    function openAt(fields) {
                        editor.start = fields
                        open()
                    }
                    function commit() {
                        editor.takeTyped()
                        row.dashboard.setReminderDue(row.item.id, editor.year, editor.month, editor.day, editor.hour, editor.minute)
                        popover.close()
                    }
                }
            }
        }
        ToolButton {
            objectName: "reminderDelete"
            visible: row.hovering || row.editingDue
            Layout.alignment: Qt.AlignTop
            text: Symbols.glyph("trash")
            font: MainWindowStyle.body
            flat: true
            ToolTip.visible: hovered
            ToolTip.text: "Delete"
            Accessible.name: "Delete"
            onClicked: row.dashboard.deleteReminder(row.item.id)
        }
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: (item.title || "") + (item.hasDue ? ", " + item.due : "")
}
