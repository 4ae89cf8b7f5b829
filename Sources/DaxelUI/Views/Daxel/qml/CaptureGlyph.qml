import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// The symbol of the capture status, in the warning colour while capture waits for permission.
Symbol {
    required property var pill
    name: pill.symbolName
    size: 10
    weight: Font.DemiBold
    color: pill.needsPermission ? DaxelTheme.warning : DaxelTheme.secondaryText
    Accessible.ignored: false
    Accessible.name: pill.captureTitle
}
