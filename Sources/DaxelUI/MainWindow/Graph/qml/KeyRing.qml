import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// The ring around a control of the Graph section drawn by hand (the toolbar's, the legend's)
// while it holds the keyboard's focus.
Rectangle {
    anchors.fill: parent
    anchors.margins: -2
    radius: 5
    color: "transparent"
    border.width: 2
    border.color: MainWindowStyle.accent
    visible: parent !== null && parent.activeFocus
}
