import QtQuick
import QtQuick.Controls
import "qrc:/DaxelUI/MainWindow/qml"

// A menu-style picker of the Writing section, its arrow drawn as text.
ComboBox {
    id: picker
    font: MainWindowStyle.body
    rightPadding: 26
    indicator: Text {
        x: picker.width - width - 8
        y: (picker.height - height) / 2
        text: "\u25BE"
        font: MainWindowStyle.body
        color: MainWindowStyle.secondaryText
        Accessible.ignored: true
    }
}
