import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// The look of every panel that floats over the graph canvas: a card of corner radius 9, opaque
// in the window colour with reduce transparency and translucent otherwise (no blur on X11), a
// 0.5-point separator border drawn inside its edge (fully opaque with increased contrast, at half
// otherwise) and a soft shadow: 12 % black, 2 points down. The caller sets the padding.
Item {
    id: surface
    default property alias content: holder.data
    property real leftPadding: 0
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0
    property bool reduceTransparency: MainWindowStyle.reduceTransparency
    property bool increasedContrast: MainWindowStyle.increaseContrast
    readonly property color fill: reduceTransparency
        ? MainWindowStyle.windowBackground
        : Qt.rgba(MainWindowStyle.windowBackground.r, MainWindowStyle.windowBackground.g,
                  MainWindowStyle.windowBackground.b, 0.82)
    readonly property color borderColor: Qt.rgba(MainWindowStyle.separator.r, MainWindowStyle.separator.g,
                                                 MainWindowStyle.separator.b,
                                                 MainWindowStyle.separator.a * (increasedContrast ? 1.0 : 0.5))
    implicitWidth: holder.childrenRect.width + leftPadding + rightPadding
    implicitHeight: holder.childrenRect.height + topPadding + bottomPadding

    Rectangle {
        objectName: "floatingShadow"
        x: 0; y: 2
        width: parent.width; height: parent.height
        radius: 9
        color: Qt.rgba(0, 0, 0, 0.12)
    }
    Rectangle {
        objectName: "floatingFill"
        anchors.fill: parent
        radius: 9
        color: surface.fill
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: surface.leftPadding
        anchors.rightMargin: surface.rightPadding
        anchors.topMargin: surface.topPadding
        anchors.bottomMargin: surface.bottomPadding
    }
    Rectangle {
        objectName: "floatingBorder"
        anchors.fill: parent
        radius: 9
        color: "transparent"
        border.width: 0.5
        border.color: surface.borderColor
    }
}
