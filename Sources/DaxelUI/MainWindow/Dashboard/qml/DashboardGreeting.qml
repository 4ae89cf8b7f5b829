import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// The top of the Dashboard: the welcome with the user's first name, and the subtitle.
Column {
    id: greeting
    property string text
    width: parent ? parent.width : implicitWidth
    spacing: 2
    Text {
        objectName: "dashboardGreeting"
        text: greeting.text
        textFormat: Text.PlainText
        font.pixelSize: 24
        font.weight: Font.DemiBold
        font.family: "serif"
        color: MainWindowStyle.primary
    }
    Text {
        text: "Your Daxel at a glance."
        font: MainWindowStyle.body
        color: MainWindowStyle.secondaryText
    }
}
