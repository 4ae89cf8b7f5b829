import QtQuick
import QtQuick.Controls

// The window's on/off switch: a rounded track, filled with the accent colour when on, and a round
// knob at the side it is set to, with a focus ring for the keyboard and hover and pressed shades,
// all from the palette so it reads the same in light and dark.
Switch {
    id: control
    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 36
        implicitHeight: 20
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        readonly property color off: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g,
                                              MainWindowStyle.primary.b, MainWindowStyle.increaseContrast ? 0.45 : 0.25)
        color: control.checked ? (control.down ? Qt.darker(MainWindowStyle.accent, 1.3)
                                               : control.hovered ? Qt.lighter(MainWindowStyle.accent, 1.12) : MainWindowStyle.accent)
                               : (control.down ? Qt.darker(off, 1.35) : control.hovered ? Qt.lighter(off, 1.25) : off)
        opacity: control.enabled ? 1 : 0.45
        Behavior on color { enabled: !MainWindowStyle.reduceMotion; ColorAnimation { duration: 120 } }
        // The keyboard's ring, apart from the track so it shows whether the switch is on or off.
        Rectangle {
            objectName: "switchFocusRing"
            visible: control.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: MainWindowStyle.accent
        }
        Rectangle {
            objectName: "switchKnob"
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.15)
            Behavior on x { enabled: !MainWindowStyle.reduceMotion; NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: MainWindowStyle.primary
        opacity: control.enabled ? 1 : 0.45
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
