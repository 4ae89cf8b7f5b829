import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// Names the form field a Rader Ivadev chat is about: “description” · app, on a capsule.
Rectangle {
    id: root
    // The chat's field chip: description, app, accessibleName.
    property var chip: ({})
    property real maximumWidth: 10000
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: DaxelTheme.controlFill
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.accessibleName || ""

    Row {
        id: row
        x: 8
        y: 3
        spacing: 6
        Symbol {
            name: "character.cursor.ibeam"
            size: 9
            weight: Font.DemiBold
            color: DaxelTheme.secondaryText
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: description
            objectName: "fieldChipDescription"
            text: root.chip.description || ""
            font: DaxelTheme.captionFont
            color: DaxelTheme.secondaryText
            maximumLineCount: 1
            elide: Text.ElideRight
            width: Math.min(implicitWidth, root.maximumWidth - 16 - app.implicitWidth - 2 * 6 - 10)
            Accessible.ignored: true
        }
        Text {
            id: app
            text: root.chip.app || ""
            font: DaxelTheme.captionFont
            color: DaxelTheme.tertiaryText
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}
