import QtQuick

// A card: the content padded by 14 on every edge, spanning the full width it is offered and
// aligned to the top leading corner, on a rounded fill with a border drawn inside its edge.
Item {
    id: card
    default property alias content: holder.data
    implicitWidth: parent ? parent.width : holder.childrenRect.width + 28
    implicitHeight: holder.childrenRect.height + 28

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: MainWindowStyle.reduceTransparency ? MainWindowStyle.controlBackground : MainWindowStyle.cardFill
        border.width: MainWindowStyle.increaseContrast ? 1.0 : 0.5
        border.color: Qt.rgba(MainWindowStyle.separator.r, MainWindowStyle.separator.g, MainWindowStyle.separator.b,
                              MainWindowStyle.increaseContrast ? 1.0 : 0.6)
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: 14
    }
}
