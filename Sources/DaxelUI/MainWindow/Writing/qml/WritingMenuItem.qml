import QtQuick
import QtQuick.Controls
import "qrc:/DaxelUI/MainWindow/qml"

// A plain menu item of the Writing section: no check mark or submenu arrow (their images are
// never used here).
MenuItem {
    font: MainWindowStyle.body
    indicator: Item {}
    arrow: Item {}
}
