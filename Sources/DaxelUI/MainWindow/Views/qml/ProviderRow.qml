import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One configured provider: where it is and whether it has a key, the active mark or a way to
// make it active, and Edit.
RowLayout {
    id: row
    property var provider: ({})
    property QtObject model: null
    objectName: "providerRow." + provider.id
    spacing: 8
    Text {
        Layout.preferredWidth: 18
        horizontalAlignment: Text.AlignHCenter
        text: row.provider.local ? "◫" : "☁"
        color: MainWindowStyle.secondaryText
        font: MainWindowStyle.body
        Accessible.ignored: true
    }
    Column {
        Layout.fillWidth: true
        Text {
            text: row.provider.name
            font: MainWindowStyle.body
            color: MainWindowStyle.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "providerSubtitle"
            text: row.provider.subtitle
            font: MainWindowStyle.secondary
            color: MainWindowStyle.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Text {
        visible: row.provider.active === true
        text: wording.forDisplay("Active")
        font.pixelSize: MainWindowStyle.secondary.pixelSize
        font.weight: Font.DemiBold
        color: MainWindowStyle.secondaryText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Button {
        visible: row.provider.active !== true
        flat: true
        text: wording.forDisplay("Make Active")
        font: MainWindowStyle.body
        onClicked: row.model.makeActive(row.provider.id)
    }
    Button {
        flat: true
        text: wording.forDisplay("Edit")
        font: MainWindowStyle.body
        Accessible.name: wording.forDisplay("Edit") + " " + row.provider.name
        onClicked: row.model.edit(row.provider.id)
    }
}
