import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// A small date-and-time editor: day, month and year, then hour and minute, each a stepper whose
// digits can also be typed. `start` sets all five fields; the fields are read back one by one,
// after `takeTyped` has made digits still being typed the fields' values.
ColumnLayout {
    id: editor
    property var start: ({ year: 2000, month: 1, day: 1, hour: 9, minute: 0 })
    readonly property int year: yearField.value
    readonly property int month: monthField.value
    readonly property int day: dayField.value
    readonly property int hour: hourField.value
    readonly property int minute: minuteField.value
    spacing: 6

    function load(fields) {
        yearField.value = fields.year
        monthField.value = fields.month
        dayField.value = fields.day
        hourField.value = fields.hour
        minuteField.value = fields.minute
    }
    function takeTyped() {
        for (const field of [dayField, monthField, yearField, hourField, minuteField]) {
            const typed = parseInt(field.contentItem.text, 10)
            if (!isNaN(typed)) field.value = Math.max(field.from, Math.min(field.to, typed))
        }
    }
    onStartChanged: load(start)
    Component.onCompleted: load(start)

    Text {
        text: "Remind me"
        font: MainWindowStyle.body
        color: MainWindowStyle.primary
    }
    RowLayout {
        spacing: 4
        Stepper {
            id: dayField
            objectName: "dueDay"
            editable: true
            Layout.preferredWidth: 76
            from: 1
            // The days of the chosen month.
            to: new Date(yearField.value, monthField.value, 0).getDate()
            Accessible.name: "Day"
        }
        Stepper {
            id: monthField
            objectName: "dueMonth"
            editable: true
            Layout.preferredWidth: 76
            from: 1
            to: 12
            Accessible.name: "Month"
        }
        Stepper {
            id: yearField
            objectName: "dueYear"
            editable: true
            Layout.preferredWidth: 96
            from: 1970
            to: 9999
            Accessible.name: "Year"
        }
    }
    RowLayout {
        spacing: 4
        Stepper {
            id: hourField
            objectName: "dueHour"
            editable: true
            Layout.preferredWidth: 76
            from: 0
            to: 23
            textFromValue: (v) => (v < 10 ? "0" : "") + v
            Accessible.name: "Hour"
        }
        Text { text: ":"; font: MainWindowStyle.body; color: MainWindowStyle.primary }
        Stepper {
            id: minuteField
            objectName: "dueMinute"
            editable: true
            Layout.preferredWidth: 76
            from: 0
            to: 59
            textFromValue: (v) => (v < 10 ? "0" : "") + v
            Accessible.name: "Minute"
        }
    }
}
