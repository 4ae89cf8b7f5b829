import QtQuick
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// A content-unavailable placeholder: a symbol, a title and a description, centred.
ColumnLayout {
    id: empty
    property string symbol: "text.quote"
    property string title: ""
    property string description: ""
    spacing: 6
    WritingGlyph {
        Layout.alignment: Qt.AlignHCenter
        name: empty.symbol
        font.pixelSize: 30
        color: MainWindowStyle.tertiaryText
    }
    Text {
        objectName: "writingEmptyTitle"
        Layout.alignment: Qt.AlignHCenter
        text: empty.title
        Layout.maximumWidth: empty.width
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: MainWindowStyle.secondaryText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.fillWidth: true
        Layout.maximumWidth: 360
        text: empty.description
        font: MainWindowStyle.body
        color: MainWindowStyle.tertiaryText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
}
