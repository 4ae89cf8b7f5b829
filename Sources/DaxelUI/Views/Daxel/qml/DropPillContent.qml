import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// Files are being dragged over the panel: below the housing band, the tray and "Drop to save".
Item {
    id: root
    required property var pill
    readonly property real band: pill.hasHousing ? pill.anchorHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: wording.forDisplay("Drop files here to save them in corvan-daxel")

    Item { objectName: "housingBand"; width: root.width; height: root.band }
    Item {
        y: root.band
        width: root.width; height: root.height - root.band
        Row {
            objectName: "row"
            anchors.centerIn: parent
            spacing: 8
            Symbol {
                objectName: "tray"
                name: "tray.and.arrow.down.fill"; size: 13; weight: Font.DemiBold
                color: DaxelTheme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "label"
                text: wording.forDisplay("Drop to save")
                font: DaxelTheme.bodyFont
                color: DaxelTheme.primaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
