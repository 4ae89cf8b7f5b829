import QtQuick
import QtQuick.Window
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"

// What the agent did in a turn: every step while one runs (spinners on the running ones), then
// one summary line that opens into the list, with "Hide steps" under the opened list.
Column {
    id: root
    // The tools segment: steps [{id, line, symbol, running}], running, summary, summarySymbol.
    property var segment: ({})
    property bool expanded: false
    readonly property bool running: segment.running === true
    readonly property bool showsRows: running || expanded
    spacing: 4

    Item {
        id: summary
        objectName: "stepsSummary"
        visible: !root.showsRows
        width: Math.min(root.width, summaryRow.implicitWidth)
        // A pointer's target of 24 high around its one line.
        height: visible ? Math.max(24, summaryRow.implicitHeight) : 0
        Row {
            id: summaryRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Symbol {
                name: root.segment.summarySymbol || ""
                size: 9
                weight: Font.Medium
                color: DaxelTheme.tertiaryText
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: root.segment.summary || ""
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                width: Math.min(implicitWidth, root.width - 30)
            }
            Symbol { name: "chevron.right"; size: 8; weight: Font.DemiBold; color: DaxelTheme.tertiaryText; anchors.verticalCenter: parent.verticalCenter }
        }
        Accessible.role: Accessible.Button
        Accessible.name: root.segment.accessibleName || ""
        Accessible.description: "Shows each step"
        Accessible.onPressAction: root.expanded = true
        FocusRing { onActivated: root.expanded = true }
        MouseArea { anchors.fill: parent; onClicked: root.expanded = true }
    }
    Repeater {
        model: root.showsRows ? (root.segment.steps || []) : []
        delegate: Row {
            required property var modelData
            objectName: "stepRow"
            spacing: 7
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.line
            Item {
                width: 12
                height: 12
                anchors.verticalCenter: parent.verticalCenter
                Spinner { objectName: "stepSpinner"; anchors.fill: parent; visible: modelData.running }
                Symbol {
                    anchors.centerIn: parent
                    visible: !modelData.running
                    name: modelData.symbol
                    size: 9
                    weight: Font.Medium
                    color: DaxelTheme.tertiaryText
                }
            }
            Text {
                text: modelData.line
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                width: Math.min(implicitWidth, root.width - 19)
                Accessible.ignored: true
            }
        }
    }
    Text {
        objectName: "hideSteps"
        visible: root.expanded && !root.running
        text: "Hide steps"
        font: DaxelTheme.captionFont
        color: DaxelTheme.tertiaryText
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: root.expanded = false
        FocusRing { onActivated: root.expanded = false }
        MouseArea { anchors.fill: parent; onClicked: root.expanded = false }
    }

    // A small indeterminate spinner: an arc turning once a second while it is seen (shown, in a
    // window on screen) and motion is not reduced; standing still otherwise.
    component Spinner: Item {
        id: spinner
        readonly property bool seen: visible && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1.5
            border.color: Qt.rgba(1, 1, 1, 0.18)
        }
        Rectangle {
            width: 3; height: 3; radius: 1.5
            color: DaxelTheme.secondaryText
            x: spinner.width / 2 - 1.5 + (spinner.width / 2 - 1.5) * Math.cos(angle)
            y: spinner.height / 2 - 1.5 + (spinner.height / 2 - 1.5) * Math.sin(angle)
            property real angle: 0
            NumberAnimation on angle {
                objectName: "spinnerTurn"
                from: 0; to: 2 * Math.PI; duration: 1000; loops: Animation.Infinite
                running: spinner.seen && !DaxelMotion.reduceMotion
            }
        }
    }
}
