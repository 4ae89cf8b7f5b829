import QtQuick
import QtQuick.Controls.Basic
import "Theme.js" as Theme

// A rounded single-line field; `title` is its placeholder, `secure` hides what is typed and
// Return calls `submitted`.
TextField {
    id: field
    property string title
    property bool secure: false
    signal submitted()

    placeholderText: title
    echoMode: secure ? TextInput.Password : TextInput.Normal
    font.pixelSize: 14
    leftPadding: 14
    rightPadding: 14
    topPadding: 11
    bottomPadding: 11
    color: palette.windowText
    placeholderTextColor: Theme.tertiary(palette)
    onAccepted: submitted()

    background: Rectangle {
        radius: 10
        color: Theme.primary(field.palette, 0.06)
        border.width: 1
        border.color: Theme.primary(field.palette, 0.08)
    }
}
