import QtQuick
import QtQuick.Layouts

// A card's top row: an optional symbol, the title as a header, a flexible space of at least 8
// and the trailing view.
RowLayout {
    id: header
    property string title
    property string symbol: ""
    default property alias trailing: trailingHolder.data
    spacing: 6
    width: parent ? parent.width : implicitWidth

    Text {
        visible: header.symbol !== ""
        text: header.symbol
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: MainWindowStyle.secondaryText
        Accessible.ignored: true
    }
    Text {
        objectName: "cardTitle"
        text: header.title
        font.pixelSize: MainWindowStyle.cardTitle.pixelSize
        font.weight: MainWindowStyle.cardTitle.weight
        font.letterSpacing: 0.2
        color: MainWindowStyle.secondaryText
        Accessible.role: Accessible.Heading
        Accessible.name: header.title
    }
    Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
    Item {
        id: trailingHolder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
