import QtQuick

// The text of an empty card: shown verbatim, wrapping onto as many lines as it needs.
Text {
    width: parent ? parent.width : implicitWidth
    topPadding: 4
    bottomPadding: 4
    font: MainWindowStyle.body
    color: MainWindowStyle.secondaryText
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
}
