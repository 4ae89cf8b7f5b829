import QtQuick
import QtQuick.Controls

// A menu choice with no check mark and no submenu arrow.
MenuItem {
    indicator: null
    arrow: null
}
