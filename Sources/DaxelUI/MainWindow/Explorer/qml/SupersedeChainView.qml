import QtQuick
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// The newer versions that replaced a memory, the direct replacement first, each a row that
// opens it; nothing at all for a memory that was never replaced.
ColumnLayout {
    id: chain
    objectName: "supersedeChain"
    property var state: ({})
    signal open(string id)
    visible: state.visible === true
    spacing: 6
    Text {
        text: wording.forDisplay("Replaced by")
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: MainWindowStyle.primary
    }
    Text {
        objectName: "chainDeleted"
        visible: chain.state.deleted === true
        text: wording.forDisplay("The newer version was deleted.")
        font: MainWindowStyle.body
        color: MainWindowStyle.secondaryText
    }
    Repeater {
        model: chain.state.rows || []
        delegate: DashboardRow {
            required property var modelData
            objectName: "chainRow_" + modelData.id
            Layout.fillWidth: true
            symbol: "↳"
            title: modelData.title
            detail: modelData.detail
            onClicked: chain.open(modelData.id)
        }
    }
}
