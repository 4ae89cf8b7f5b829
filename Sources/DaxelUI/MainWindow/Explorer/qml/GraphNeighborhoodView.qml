import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// The graph around one entity: the entity in the middle, its neighbours on rings, a line per
// relation and a label per entity naming its relation to the centre. Placements come from the
// section's adapter for the size drawn, recomputed on every change. Clicking a neighbour asks
// to move there; the focus does nothing.
Item {
    id: view
    objectName: "neighborhood"
    property QtObject adapter: null
    /// The entity detail the diagram belongs to; a new one redraws it.
    property var detail: ({})
    signal select(string id)
    readonly property var placements: {
        view.detail
        return adapter && width > 0 && height > 0 ? adapter.neighborhoodLayout(width, height) : ({})
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.05)
    }
    Canvas {
        id: lines
        objectName: "neighborhoodLines"
        anchors.fill: parent
        property var segments: view.placements.lines || []
        onSegmentsChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.35 * 0.62)
            ctx.lineWidth = 1
            for (const s of segments) {
                ctx.beginPath()
                ctx.moveTo(s[0], s[1])
                ctx.lineTo(s[2], s[3])
                ctx.stroke()
            }
        }
    }
    Item {
        objectName: "connections"
        anchors.fill: parent
        Accessible.role: Accessible.Grouping
        Accessible.name: "Connections"
        Repeater {
            model: view.placements.labels || []
            delegate: Rectangle {
                id: label
                required property var modelData
                objectName: "neighbor_" + modelData.id
                readonly property bool isFocus: modelData.isFocus === true
                x: modelData.x - width / 2
                y: modelData.y - height / 2
                width: Math.min(140, stack.implicitWidth + 16)
                height: stack.implicitHeight + 8
                radius: height / 2
                color: isFocus ? Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b, 0.2)
                               : MainWindowStyle.controlBackground
                border.width: 1
                border.color: Qt.rgba(MainWindowStyle.secondaryText.r, MainWindowStyle.secondaryText.g,
                                      MainWindowStyle.secondaryText.b, 0.25 * 0.62)
                ColumnLayout {
                    id: stack
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 124)
                    spacing: 1
                    Text {
                        objectName: "neighborName"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 124
                        text: label.modelData.name
                        textFormat: Text.PlainText
                        font.pixelSize: label.isFocus ? 13 : 11
                        font.weight: label.isFocus ? Font.DemiBold : Font.Normal
                        color: MainWindowStyle.primary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "neighborRelation"
                        visible: label.modelData.relation !== undefined
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 124
                        text: label.modelData.relation || ""
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: MainWindowStyle.secondaryText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                HoverHandler { id: hover }
                TapHandler { onTapped: if (!label.isFocus) view.select(label.modelData.id) }
                ToolTip.visible: hover.hovered
                ToolTip.text: modelData.help
                ToolTip.delay: 500
                Accessible.role: isFocus ? Accessible.StaticText : Accessible.Button
                Accessible.name: modelData.name + (modelData.relation !== undefined ? ", " + modelData.relation : "")
                Accessible.description: isFocus ? "" : "Shows this entity's connections"
                Accessible.selected: isFocus
                Accessible.onPressAction: if (!label.isFocus) view.select(label.modelData.id)
            }
        }
    }
    Text {
        objectName: "neighborhoodTruncation"
        visible: view.detail.truncation !== undefined
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        text: view.detail.truncation || ""
        font.pixelSize: 10
        color: MainWindowStyle.secondaryText
    }
}
