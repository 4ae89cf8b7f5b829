import QtQuick
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// Content that is not there yet: a symbol, a title and a sentence, centred.
ColumnLayout {
    id: empty
    property var state: ({})
    spacing: 6
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: empty.state.glyph || ""
        font.pixelSize: 30
        color: MainWindowStyle.tertiaryText
        Accessible.ignored: true
    }
    Text {
        objectName: "emptyStateTitle"
        Layout.alignment: Qt.AlignHCenter
        text: empty.state.title || ""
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
        Layout.maximumWidth: 320
        text: empty.state.description || ""
        font: MainWindowStyle.body
        color: MainWindowStyle.tertiaryText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
}
