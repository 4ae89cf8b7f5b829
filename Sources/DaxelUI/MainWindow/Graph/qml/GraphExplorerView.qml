import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Daxel.Graph
import "qrc:/DaxelUI/MainWindow/qml"
import "GraphSymbols.js" as Symbols

// The Graph section: the drawn graph with its pointer layer, or one of five empty states, with
// the toolbar, the legend, the status line and the notice floating over it and the selected
// entity's panel beside it. Everything shown is read from the model; every action is a call on it.
Rectangle {
    id: screen
    objectName: "graphExplorer"
    property var model
    readonly property var graph: model
    property bool legendExpanded: true
    readonly property bool reduceMotion: MainWindowStyle.reduceMotion
    readonly property bool increaseContrast: MainWindowStyle.increaseContrast
    readonly property alias toolbar: toolbar
    color: Qt.darker(MainWindowStyle.windowBackground, 1.04)

    /// Ctrl+F: the cursor goes into the toolbar's search field.
    function findEntity() { toolbar.focusSearch() }

    // The main window's section loader hands the model over once the screen is made; a view of
    // its own gives it at once. Either way the screen starts once, when both are there.
    property bool started: false
    function start() {
        if (started || !graph) return
        started = true
        graph.attachCanvas(canvasHost)
        graph.setCanvasBackground(color)
        graph.setCanvasContrast(increaseContrast)
        graph.appeared(reduceMotion)
    }
    Component.onCompleted: start()
    onGraphChanged: { start(); if (graph) graph.setOverlayRoom(overlayRoom) }
    // What the bar, the legend and the status line take of the canvas: the bar its top; the two
    // boxes of the bottom corners are kept clear of by staying above both, or beside one and
    // above the other.
    readonly property var overlayRoom: {
        const height = column.height, width = column.width
        const legendTop = legend.visible ? height - legend.y : 0
        const statusTop = status.visible ? height - status.y : 0
        const top = toolbar.barBottom
        return [{ top: top, left: 0, bottom: Math.max(legendTop, statusTop), right: 0 },
                { top: top, left: legend.visible ? legend.x + legend.width : 0, bottom: statusTop, right: 0 },
                { top: top, left: 0, bottom: legendTop, right: status.visible ? width - status.x : 0 }]
    }
    onOverlayRoomChanged: if (graph) graph.setOverlayRoom(overlayRoom)
    // Labels and outlines are drawn dark on a light window and light on a dark one.
    onColorChanged: if (graph) graph.setCanvasBackground(color)
    onReduceMotionChanged: if (graph) graph.setReduceMotion(reduceMotion)
    onIncreaseContrastChanged: if (graph) graph.setCanvasContrast(increaseContrast)
    Keys.onShortcutOverride: event => {
        if (event.key === Qt.Key_F && (event.modifiers & Qt.ControlModifier)) event.accepted = true
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F && (event.modifiers & Qt.ControlModifier)) {
            screen.findEntity()
            event.accepted = true
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: column
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // The toolbar comes first for the keyboard as it does for the eye (Tab reaches its
            // search field, filters and zoom before the canvas), and is drawn over the canvas.
            GraphToolbar {
                id: toolbar
                z: 1
                anchors.top: parent.top
                width: parent.width
                graph: screen.graph
                // The search results end above the notice where both show, their rows scrolling.
                resultsLimit: noticeBanner.visible && noticeBanner.x < resultsRight
                              && noticeBanner.x + noticeBanner.width > resultsLeft
                              ? Math.min(column.height - 12, noticeBanner.y - 8) : column.height - 12
            }

            // The canvas and its pointer layer, while there is something to draw.
            Item {
                id: canvasHost
                objectName: "canvasHost"
                anchors.fill: parent
                visible: screen.graph ? screen.graph.hasNodes : false
            }
            // The canvas's ring while it holds the keyboard's focus, drawn over what floats on it.
            Rectangle {
                objectName: "canvasFocusRing"
                anchors.fill: canvasHost
                anchors.margins: 2
                z: 2
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: MainWindowStyle.accent
                visible: canvasHost.visible && !!screen.graph && !!screen.graph.interaction
                         && screen.graph.interaction.showsFocusRing
            }
            // The context menu is made the first time it is asked for.
            property Menu contextMenu: null
            Connections {
                target: screen.graph ? screen.graph.interaction : null
                function onContextMenuRequested(title, items, at) {
                    if (!column.contextMenu) column.contextMenu = contextMenuComponent.createObject(canvasHost)
                    column.contextMenu.title = title
                    column.contextMenu.entries = items
                    column.contextMenu.popup(canvasHost, at.x, at.y)
                }
            }
            Component {
                id: contextMenuComponent
                Menu {
                    id: contextMenu
                    objectName: "graphContextMenu"
                    property var entries: []
                    Repeater {
                        model: contextMenu.entries
                        delegate: MenuItem {
                            text: modelData
                            onTriggered: screen.graph.interaction.runMenuItem(index)
                        }
                    }
                }
            }

            // Empty states.
            Column {
                objectName: "loadingState"
                anchors.centerIn: parent
                visible: screen.graph.emptyState === "loading"
                spacing: 8
                BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible; width: 20; height: 20 }
                Text {
                    text: "Loading the graph\u2026"
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                }
            }
            Column {
                id: unavailable
                objectName: "unavailableState"
                readonly property string kind: screen.graph.emptyState
                readonly property var content: ({
                    "failed": { symbol: "exclamationmark.triangle", title: "Couldn\u2019t load the graph",
                                text: screen.graph.failureMessage, action: "Try Again" },
                    "filters": { symbol: "line.3.horizontal.decrease.circle", title: "No entities match these filters",
                                 text: "Try a wider time range, a lower confidence, or more kinds.", action: "Clear Filters" },
                    "gone": { symbol: "circle.dashed", title: "This entity is gone",
                              text: "It may have been merged or deleted.", action: "Show All Entities" },
                    "empty": { symbol: "point.3.connected.trianglepath.dotted", title: "No entities yet",
                               text: "As Daxel captures your work, the people, projects and decisions it learns about appear here with their connections.",
                               action: "" }
                })
                readonly property var shown: content[kind] || null
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 380)
                visible: shown !== null
                spacing: 8
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: unavailable.shown ? Symbols.glyph(unavailable.shown.symbol) : ""
                    font.pixelSize: 30
                    color: MainWindowStyle.secondaryText
                    Accessible.ignored: true
                }
                Text {
                    objectName: "unavailableTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: unavailable.shown ? unavailable.shown.title : ""
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "unavailableText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: unavailable.shown ? unavailable.shown.text : ""
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                }
                Button {
                    id: unavailableAction
                    objectName: "unavailableAction"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: unavailable.shown !== null && unavailable.shown.action !== ""
                    text: unavailable.shown ? unavailable.shown.action : ""
                    highlighted: unavailable.kind === "failed"
                    onClicked: {
                        if (unavailable.kind === "failed") screen.graph.reload()
                        else if (unavailable.kind === "filters") screen.graph.clearFilters()
                        else if (unavailable.kind === "gone") screen.graph.showOverview()
                    }
                }
                // "Try Again" is the default button: Return runs it.
                Keys.onReturnPressed: if (unavailable.kind === "failed") screen.graph.reload()
                Keys.onEnterPressed: if (unavailable.kind === "failed") screen.graph.reload()
                onKindChanged: if (kind === "failed") forceActiveFocus()
            }

            // Legend.
            FloatingSurface {
                id: legend
                objectName: "graphLegend"
                visible: screen.graph.legendRows.length > 0
                // Beside the status line where the column is wide enough for both, above it where
                // it is not (beside the detail panel in a small window).
                readonly property bool besideStatus: !status.visible || 12 + width + 8 + status.width + 12 <= column.width
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 12
                anchors.bottomMargin: besideStatus ? 12 : 12 + status.height + 6
                width: 150
                leftPadding: 10; rightPadding: 10; topPadding: 10; bottomPadding: 10
                Accessible.role: Accessible.Grouping
                Accessible.name: "Legend"
                // Its title and rows are pointers' targets of 24 high, drawn without a gap.
                Column {
                    width: 130
                    Item {
                        objectName: "legendToggle"
                        width: parent.width
                        height: Math.max(24, legendTitle.implicitHeight)
                        Accessible.role: Accessible.Button
                        Accessible.name: screen.legendExpanded ? "Hide legend" : "Show legend"
                        Accessible.onPressAction: screen.legendExpanded = !screen.legendExpanded
                        activeFocusOnTab: true
                        Keys.onSpacePressed: screen.legendExpanded = !screen.legendExpanded
                        Keys.onReturnPressed: screen.legendExpanded = !screen.legendExpanded
                        Keys.onEnterPressed: screen.legendExpanded = !screen.legendExpanded
                        KeyRing {}
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                id: legendTitle
                                text: "Legend"
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                font.letterSpacing: 0.2
                                color: MainWindowStyle.secondaryText
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: screen.legendExpanded ? "\u2304" : "\u203A"
                                font.pixelSize: 9
                                font.weight: Font.DemiBold
                                color: MainWindowStyle.secondaryText
                                Accessible.ignored: true
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: screen.legendExpanded = !screen.legendExpanded }
                    }
                    Repeater {
                        model: screen.legendExpanded ? screen.graph.legendRows : []
                        delegate: Item {
                            objectName: "legendRow"
                            width: 130
                            height: 24
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.title + ", " + modelData.plainCount
                            Accessible.description: "Filters the graph to this kind"
                            Accessible.onPressAction: screen.graph.toggleKind(modelData.kind)
                            activeFocusOnTab: true
                            Keys.onSpacePressed: screen.graph.toggleKind(modelData.kind)
                            Keys.onReturnPressed: screen.graph.toggleKind(modelData.kind)
                            Keys.onEnterPressed: screen.graph.toggleKind(modelData.kind)
                            KeyRing {}
                            RowLayout {
                                anchors.fill: parent
                                spacing: 7
                                GraphKindSwatch {
                                    kind: modelData.kind
                                    dark: MainWindowStyle.windowBackground.hslLightness < 0.5
                                    Layout.preferredWidth: 10
                                    Layout.preferredHeight: 10
                                }
                                Text { text: modelData.title; font.pixelSize: 11; color: MainWindowStyle.primary; Layout.fillWidth: true }
                                Text { text: modelData.count; font.pixelSize: 11; color: MainWindowStyle.secondaryText }
                            }
                            MouseArea {
                                id: legendArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: screen.graph.toggleKind(modelData.kind)
                            }
                            ToolTip.visible: legendArea.containsMouse
                            ToolTip.text: "Show only " + modelData.title + " (toggle)"
                        }
                    }
                }
            }

            // Status line.
            FloatingSurface {
                id: status
                objectName: "graphStatus"
                visible: screen.graph.hasNodes
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                leftPadding: 10; rightPadding: 10; topPadding: 6; bottomPadding: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: (screen.graph.isArranging ? "Arranging\u2026 " : "") + screen.graph.statusCounts
                                 + (screen.graph.truncationNote ? " " + screen.graph.truncationNote : "")
                // On one line while the column has room for it, else the truncation note
                // goes to a line of its own.
                Flow {
                    spacing: 8
                    readonly property real lineWidth: {
                        let sum = 0, shown = 0
                        for (let i = 0; i < children.length; ++i)
                            if (children[i].visible) { sum += children[i].width; ++shown }
                        return sum + Math.max(0, shown - 1) * spacing
                    }
                    width: Math.min(lineWidth, column.width - 24 - 20)
                    BusyIndicator {
                        visible: screen.graph.isArranging
                        running: visible
                        width: 12; height: 12
                    }
                    Text {
                        visible: screen.graph.isArranging
                        text: "Arranging\u2026"
                        font.pixelSize: 11
                        color: MainWindowStyle.secondaryText
                    }
                    Text {
                        objectName: "statusCounts"
                        text: screen.graph.statusCounts
                        font.pixelSize: 11
                        color: MainWindowStyle.secondaryText
                    }
                    Text {
                        objectName: "truncationNote"
                        visible: text !== ""
                        text: screen.graph.truncationNote
                        font.pixelSize: 11
                        color: MainWindowStyle.secondaryText
                        ToolTip.visible: truncationArea.containsMouse
                        ToolTip.text: "The graph shows a bounded set so it stays fast. Center on an entity to explore around it."
                        MouseArea { id: truncationArea; anchors.fill: parent; hoverEnabled: true }
                    }
                }
            }

            // Notice.
            FloatingSurface {
                id: noticeBanner
                objectName: "graphNotice"
                visible: opacity > 0
                opacity: screen.graph.notice !== "" ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 150 } }
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                // Above the legend and the status line; above the whole legend where it reaches
                // under the legend's side (a long notice, a narrow column).
                readonly property bool besideLegend: !legend.visible || x >= legend.x + legend.width + 8
                anchors.bottomMargin: besideLegend ? 52 : column.height - legend.y + 8
                width: Math.min(noticeRow.implicitWidth + 24, parent.width - 40)
                leftPadding: 12; rightPadding: 12; topPadding: 7; bottomPadding: 7
                Accessible.role: Accessible.AlertMessage
                Accessible.name: screen.graph.notice
                RowLayout {
                    id: noticeRow
                    width: noticeBanner.width - 24
                    spacing: 8
                    Text {
                        objectName: "noticeText"
                        Layout.fillWidth: true
                        Layout.maximumWidth: 520
                        text: screen.graph.notice
                        font.pixelSize: 12
                        color: MainWindowStyle.primary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "dismissNotice"
                        text: Symbols.glyph("xmark")
                        font.pixelSize: 9
                        font.weight: Font.Bold
                        color: MainWindowStyle.secondaryText
                        Accessible.role: Accessible.Button
                        Accessible.name: "Dismiss"
                        Accessible.onPressAction: screen.graph.dismissNotice()
                        MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: screen.graph.dismissNotice() }
                    }
                }
            }
        }

        Rectangle {
            visible: screen.graph.hasSelection
            Layout.fillHeight: true
            implicitWidth: 1
            color: MainWindowStyle.separator
        }
        GraphNodeDetailPanel {
            id: detail
            visible: screen.graph.hasSelection
            opacity: visible ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: screen.reduceMotion ? 150 : 300; easing.type: Easing.InOutQuad } }
            Layout.fillHeight: true
            Layout.preferredWidth: 280
            graph: screen.graph
        }
    }
}
