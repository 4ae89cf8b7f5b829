import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// The Memory section's bar: Entities or Memories, then the entity kind, or the memory kind,
// layer, status and update window. Every choice is stored and reloads the list at once.
ColumnLayout {
    id: bar
    objectName: "memoryFilterBar"
    property QtObject adapter: null
    property var state: ({})
    readonly property bool memories: state.show === "memories"
    spacing: 8

    Row {
        objectName: "showChoice"
        spacing: 0
        Accessible.role: Accessible.PageTabList
        Accessible.name: "Show"
        Repeater {
            model: [{ value: "entities", label: wording.forDisplay("Entities") },
                    { value: "memories", label: wording.forDisplay("Memories") }]
            delegate: Rectangle {
                required property var modelData
                objectName: "show_" + modelData.value
                readonly property bool chosen: bar.state.show === modelData.value
                implicitWidth: segment.implicitWidth + 20
                implicitHeight: segment.implicitHeight + 8
                radius: 5
                color: chosen ? Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b, 0.25)
                              : Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.08)
                Text {
                    id: segment
                    anchors.centerIn: parent
                    text: parent.modelData.label
                    font: MainWindowStyle.secondary
                    color: MainWindowStyle.primary
                }
                TapHandler { onTapped: bar.adapter.show(parent.modelData.value) }
                // Tab stops at each, with a ring; Space or Return shows it, Left and Right step along.
                activeFocusOnTab: true
                Rectangle {
                    objectName: "tabRing"
                    anchors.fill: parent; anchors.margins: -2; radius: 7
                    color: "transparent"; border.width: 2; border.color: MainWindowStyle.accent
                    visible: parent.activeFocus
                }
                Keys.onSpacePressed: bar.adapter.show(modelData.value)
                Keys.onReturnPressed: bar.adapter.show(modelData.value)
                Keys.onEnterPressed: bar.adapter.show(modelData.value)
                Keys.onLeftPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
                Keys.onRightPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: chosen
                Accessible.onPressAction: bar.adapter.show(modelData.value)
            }
        }
    }
    RowLayout {
        visible: bar.memories
        spacing: 6
        FilterMenu {
            objectName: "memoryKindMenu"
            title: "Kind"
            options: bar.state.memoryKindOptions || []
            value: bar.state.memoryKind || ""
            onChosen: (value) => bar.adapter.setMemoryKindFilter(value)
        }
        FilterMenu {
            objectName: "layerMenu"
            title: "Layer"
            options: bar.state.layerOptions || []
            value: bar.state.layer || ""
            onChosen: (value) => bar.adapter.setLayerFilter(value)
        }
    }
    RowLayout {
        visible: bar.memories
        spacing: 6
        FilterMenu {
            objectName: "statusMenu"
            title: "Status"
            separateFirst: false
            options: bar.state.statusOptions || []
            value: bar.state.status || ""
            onChosen: (value) => bar.adapter.setStatusFilter(value)
        }
        FilterMenu {
            objectName: "updatedMenu"
            title: "Updated"
            separateFirst: false
            options: bar.state.windowOptions || []
            value: bar.state.window || ""
            onChosen: (value) => bar.adapter.setTimeWindow(value)
        }
    }
    FilterMenu {
        objectName: "entityKindMenu"
        visible: !bar.memories
        title: "Kind"
        options: bar.state.kindOptions || []
        value: bar.state.kind || ""
        onChosen: (value) => bar.adapter.setKindFilter(value)
    }
}
