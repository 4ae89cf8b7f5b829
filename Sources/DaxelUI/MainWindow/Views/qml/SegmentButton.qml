import QtQuick
import QtQuick.Controls

// One segment of a row of choices: room around its words, the chosen one filled with the accent,
// shades under the pointer and while pressed, and a ring for the keyboard, all from the palette
// so it reads in light and dark alike.
Button {
    id: segment
    horizontalPadding: 12
    checkable: true
    font: MainWindowStyle.body
    contentItem: Text {
        text: segment.text
        font: segment.font
        color: segment.checked ? MainWindowStyle.palette.highlightedText : MainWindowStyle.primary
        opacity: segment.enabled ? 1 : 0.45
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 24
        radius: 4
        opacity: segment.enabled ? 1 : 0.45
        readonly property color shade: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b,
                                               segment.down ? 0.2 : 0.08)
        color: segment.checked ? (segment.down ? Qt.darker(MainWindowStyle.accent, 1.25)
                                               : segment.hovered ? Qt.lighter(MainWindowStyle.accent, 1.12) : MainWindowStyle.accent)
             : segment.down || segment.hovered ? shade : MainWindowStyle.controlBackground
        border.width: segment.visualFocus ? 2 : 1
        border.color: segment.visualFocus ? (segment.checked ? MainWindowStyle.primary : MainWindowStyle.accent)
                                          : MainWindowStyle.separator
    }
}
