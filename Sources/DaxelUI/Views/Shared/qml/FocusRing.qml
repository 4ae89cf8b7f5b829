import QtQuick
import Daxel.Panel

// Keyboard reach for the control it is declared in, drawn by hand: Tab stops there, Space and
// Return press it (`activated`), and this ring shows around it while it holds the focus.
Rectangle {
    id: ring
    property real inset: 2
    signal activated()
    anchors.fill: parent
    anchors.margins: -inset
    radius: parent && parent.radius !== undefined ? parent.radius + inset : 4
    color: "transparent"
    border.width: 2
    border.color: DaxelTheme.accent
    visible: parent !== null && parent.activeFocus
    TabStop { target: ring.parent; onActivated: ring.activated() }
}
