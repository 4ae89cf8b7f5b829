import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Daxel.Graph
import "qrc:/DaxelUI/MainWindow/qml"
import "qrc:/DaxelUI/Shared/qml"
import "GraphSymbols.js" as Symbols
import "qrc:/DaxelUI/Shared/qml/PopupRoom.js" as PopupRoom

// The bar over the top of the graph canvas: the scope (the whole graph, or a focus entity with
// its depth), the search field with its results below it, the filters menu and the zoom buttons.
// It keeps nothing of its own beyond whether the search field has focus.
Column {
    id: toolbar
    objectName: "graphToolbar"
    property var graph
    readonly property bool searchFocused: searchField.activeFocus
    readonly property alias filtersMenu: filtersMenu
    readonly property alias depthPopup: depthPopup
    readonly property alias searchField: searchField
    /// How far down the search results may reach, in the bar's own coordinates; and the span
    /// across it they take. The screen keeps them clear of its notice.
    property real resultsLimit: Number.POSITIVE_INFINITY
    readonly property real resultsLeft: leftPadding + results.x
    readonly property real resultsRight: leftPadding + results.x + results.width
    /// Where the bar itself ends, below the top of the canvas (the results come and go).
    readonly property real barBottom: topPadding + bar.height
    padding: 12
    spacing: 6

    /// Ctrl+F: the keyboard focus goes to the search field.
    function focusSearch() { searchField.forceActiveFocus(Qt.ShortcutFocusReason) }
    function dismissSearch() { searchField.focus = false; toolbar.forceActiveFocus() }

    FloatingSurface {
        id: bar
        objectName: "graphToolbarBar"
        width: toolbar.width - 24
        leftPadding: 10; rightPadding: 10; topPadding: 6; bottomPadding: 6
        implicitHeight: barRow.implicitHeight + 12

        // The scope and the controls on one line, 32 or more apart, while that leaves the scope
        // its whole width or 240 (a long name shortened); else the scope above, and the controls
        // below with the search field taking the room they leave.
        Item {
            id: barRow
            readonly property real scopeRoom: width - 32 - controls.implicitWidth
            readonly property bool oneLine: scopeRoom >= Math.min(scope.implicitWidth, 240)
            width: bar.width - 20
            implicitHeight: oneLine ? Math.max(scope.implicitHeight, controls.implicitHeight)
                                    : scope.implicitHeight + 6 + controls.implicitHeight

            // Scope.
            RowLayout {
                id: scope
                objectName: "graphScope"
                width: Math.min(implicitWidth, barRow.oneLine ? barRow.scopeRoom : barRow.width)
                y: barRow.oneLine ? (barRow.height - height) / 2 : 0
                spacing: 6
                Text {
                    objectName: "scopeHeader"
                    visible: !toolbar.graph.hasFocusNode
                    text: "All entities"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "allEntitiesButton"
                    visible: toolbar.graph.hasFocusNode
                    text: "All Entities"
                    font.pixelSize: 12
                    color: MainWindowStyle.accent
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: toolbar.graph.showOverview()
                    activeFocusOnTab: visible
                    Keys.onSpacePressed: toolbar.graph.showOverview()
                    Keys.onReturnPressed: toolbar.graph.showOverview()
                    KeyRing {}
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: toolbar.graph.showOverview() }
                }
                Text {
                    visible: toolbar.graph.hasFocusNode
                    text: Symbols.glyph("chevron.right")
                    font.pixelSize: 9
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.tertiaryText
                    Accessible.ignored: true
                }
                GraphKindSwatch {
                    visible: toolbar.graph.hasFocusNode
                    kind: toolbar.graph.focusKind || "person"
                    dark: MainWindowStyle.windowBackground.hslLightness < 0.5
                    Layout.preferredWidth: 10
                    Layout.preferredHeight: 10
                }
                Text {
                    objectName: "focusName"
                    visible: toolbar.graph.hasFocusNode
                    // Shortened where the bar leaves it too little room.
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: toolbar.graph.focusName
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.primary
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Item {
                    id: depthMenu
                    objectName: "depthMenu"
                    visible: toolbar.graph.hasFocusNode
                    implicitWidth: depthLabel.implicitWidth + 22
                    implicitHeight: 24
                    Accessible.role: Accessible.ButtonMenu
                    Accessible.name: "Depth"
                    Accessible.onPressAction: depthPopup.open()
                    activeFocusOnTab: visible
                    Keys.onSpacePressed: depthPopup.open()
                    Keys.onReturnPressed: depthPopup.open()
                    KeyRing {}
                    Rectangle {
                        anchors.fill: parent
                        radius: 5
                        color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.08)
                    }
                    Text {
                        id: depthLabel
                        x: 7
                        anchors.verticalCenter: parent.verticalCenter
                        text: (toolbar.graph.depthOptions[toolbar.graph.depth - 1] || {}).title || ""
                        font.pixelSize: 11
                        color: MainWindowStyle.primary
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 5
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2304"
                        font.pixelSize: 9
                        color: MainWindowStyle.secondaryText
                    }
                    MouseArea {
                        id: depthArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: depthPopup.opened ? depthPopup.close() : depthPopup.open()
                    }
                    ToolTip.visible: depthArea.containsMouse
                    ToolTip.text: "How many connections out from " + toolbar.graph.focusName
                    Popup {
                        id: depthPopup
                        objectName: "depthPopup"
                        y: depthMenu.height + 4
                        width: 110
                        padding: 0
                        topPadding: 4
                        bottomPadding: 4
                        focus: true
                        // The keys walk its rows, from the checked one.
                        onOpened: { contentItem.item.start(); contentItem.item.forceActiveFocus() }
                        background: FloatingSurface { reduceTransparency: true }
                        // Its rows are made when it opens: most screens never show them.
                        contentItem: Loader {
                            active: depthPopup.visible
                            sourceComponent: MenuColumn {
                                Repeater {
                                    model: toolbar.graph.depthOptions
                                    delegate: GraphMenuRow {
                                        title: modelData.title
                                        checked: modelData.depth === toolbar.graph.depth
                                        onTriggered: {
                                            toolbar.graph.setDepth(modelData.depth)
                                            depthPopup.close()
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                id: controls
                objectName: "graphControls"
                x: barRow.width - width
                y: barRow.oneLine ? (barRow.height - height) / 2 : scope.height + 6
                width: barRow.oneLine ? implicitWidth : barRow.width
                spacing: 10

                // Search.
                Rectangle {
                    objectName: "searchBox"
                    Layout.preferredWidth: 200
                    Layout.fillWidth: !barRow.oneLine
                    implicitHeight: searchRow.implicitHeight + 8
                    radius: 6
                    color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.06)
                    RowLayout {
                        id: searchRow
                        anchors.fill: parent
                        anchors.leftMargin: 8; anchors.rightMargin: 8
                        anchors.topMargin: 4; anchors.bottomMargin: 4
                        spacing: 5
                        Text {
                            text: Symbols.glyph("magnifyingglass")
                            font.pixelSize: 11
                            color: MainWindowStyle.secondaryText
                            Accessible.ignored: true
                        }
                        TextInput {
                            id: searchField
                            objectName: "searchField"
                            Layout.fillWidth: true
                            text: toolbar.graph.searchText
                            font.pixelSize: 12
                            color: MainWindowStyle.primary
                            clip: true
                            selectByMouse: true
                            activeFocusOnTab: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: "Find entity"
                            onTextEdited: toolbar.graph.searchText = text
                            Keys.onReturnPressed: toolbar.graph.submitSearch()
                            Keys.onEnterPressed: toolbar.graph.submitSearch()
                            Keys.onEscapePressed: {
                                toolbar.graph.clearSearch()
                                toolbar.dismissSearch()
                            }
                            Text {
                                visible: searchField.text.length === 0
                                text: "Find entity"
                                font: searchField.font
                                color: MainWindowStyle.tertiaryText
                                Accessible.ignored: true
                            }
                        }
                        BusyIndicator {
                            objectName: "memorySearchProgress"
                            visible: toolbar.graph.isSearchingMemory
                            running: visible
                            Layout.preferredWidth: 12
                            Layout.preferredHeight: 12
                        }
                    }
                }

                // Filters.
                Item {
                    id: filtersButton
                    objectName: "filtersButton"
                    implicitWidth: 24
                    implicitHeight: 24
                    Accessible.role: Accessible.ButtonMenu
                    Accessible.name: toolbar.graph.filtersActive ? "Filters, active" : "Filters"
                    Accessible.onPressAction: filtersMenu.open()
                    activeFocusOnTab: true
                    Keys.onSpacePressed: filtersMenu.open()
                    Keys.onReturnPressed: filtersMenu.open()
                    KeyRing {}
                    Text {
                        anchors.centerIn: parent
                        text: Symbols.glyph(toolbar.graph.filtersActive ? "line.3.horizontal.decrease.circle.fill"
                                                                       : "line.3.horizontal.decrease.circle")
                        font.pixelSize: 14
                        color: toolbar.graph.filtersActive ? MainWindowStyle.accent : MainWindowStyle.primary
                    }
                    MouseArea {
                        id: filtersArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: filtersMenu.opened ? filtersMenu.close() : filtersMenu.open()
                    }
                    ToolTip.visible: filtersArea.containsMouse
                    ToolTip.text: "Filter by kind, time and confidence"
                    Popup {
                        id: filtersMenu
                        objectName: "filtersMenu"
                        y: filtersButton.height + 4
                        x: filtersButton.width - width
                        width: 210
                        padding: 0
                        topPadding: 4
                        bottomPadding: 4
                        margins: 8
                        focus: true
                        // As tall as its rows, or as the window leaves below the button: then its rows
                    // scroll inside it.
                    property real room: 0
                    height: Math.min(implicitHeight, Math.max(120, room))
                    onAboutToShow: room = PopupRoom.below(filtersButton, filtersButton.height + 4, 8)
                    // The keys walk its rows, from the first checked one.
                        onOpened: { contentItem.item.start(); contentItem.item.forceActiveFocus() }
                        background: FloatingSurface { reduceTransparency: true }
                        // Its rows are made when it opens: most screens never show them.
                        contentItem: Loader {
                            active: filtersMenu.visible
                            sourceComponent: Flickable {
                                id: scroller
                                objectName: "filtersScroller"
                                readonly property alias keysOn: rows.keysOn
                                function start() {
                                    contentY = 0
                                    rows.start()
                                }
                                // The keys' row is kept in view, with the row above it (a section's
                                // title, when it is the section's first).
                                function reveal(entry) {
                                    if (!entry) return
                                    if (entry.y - 24 < contentY) contentY = Math.max(0, entry.y - 24)
                                    else if (entry.y + entry.height > contentY + height)
                                        contentY = entry.y + entry.height - height
                                }
                                implicitWidth: rows.implicitWidth
                                implicitHeight: rows.implicitHeight
                                contentWidth: width
                                contentHeight: rows.implicitHeight
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                onActiveFocusChanged: if (activeFocus) rows.forceActiveFocus()
                                ScrollBar.vertical: ScrollBar {
                                    id: rowsBar
                                    objectName: "filtersScrollBar"
                                    policy: scroller.contentHeight > scroller.height + 0.5 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                                }
                                // The rows end where the scroll bar begins, so that it never
                                // lies over a highlighted row.
                                MenuColumn {
                                    id: rows
                                    width: scroller.width - (rowsBar.policy === ScrollBar.AlwaysOn ? rowsBar.width : 0)
                                    onCurrentItemChanged: scroller.reveal(currentItem)
                                    GraphMenuRow { title: "Kinds"; header: true }
                                    Repeater {
                                        model: toolbar.graph.kindOptions
                                        delegate: GraphMenuRow {
                                            title: modelData.title
                                            checked: modelData.on
                                            onTriggered: toolbar.graph.toggleKind(modelData.kind)
                                        }
                                    }
                                    GraphMenuRow {
                                        objectName: "showAllKinds"
                                        visible: toolbar.graph.anyKindChosen
                                        height: visible ? 24 : 0
                                        title: "Show All Kinds"
                                        checkable: false
                                        onTriggered: toolbar.graph.showAllKinds()
                                    }
                                    GraphMenuRow { title: "Updated"; header: true }
                                    Repeater {
                                        model: toolbar.graph.timeOptions
                                        delegate: GraphMenuRow {
                                            title: modelData.title
                                            checked: modelData.on
                                            onTriggered: toolbar.graph.setTimeWindow(modelData.window)
                                        }
                                    }
                                    GraphMenuRow { title: "Confidence"; header: true }
                                    Repeater {
                                        model: toolbar.graph.confidenceOptions
                                        delegate: GraphMenuRow {
                                            title: modelData.title
                                            checked: modelData.on
                                            onTriggered: toolbar.graph.setMinimumConfidence(modelData.value)
                                        }
                                    }
                                    Rectangle {
                                        visible: toolbar.graph.filtersActive
                                        width: parent.width - 20; x: 10
                                        height: visible ? 1 : 0
                                        color: MainWindowStyle.separator
                                    }
                                    GraphMenuRow {
                                        objectName: "clearFilters"
                                        visible: toolbar.graph.filtersActive
                                        height: visible ? 24 : 0
                                        title: "Clear Filters"
                                        checkable: false
                                        onTriggered: toolbar.graph.clearFilters()
                                    }
                                }
                            }
                        }
                    }
                }

                // Zoom.
                Row {
                    spacing: 2
                    Repeater {
                        model: [
                            { symbol: "minus.magnifyingglass", text: "Zoom Out", action: "zoomOut" },
                            { symbol: "plus.magnifyingglass", text: "Zoom In", action: "zoomIn" },
                            { symbol: "arrow.up.left.and.down.right.magnifyingglass", text: "Fit Graph", action: "fitToContent" }
                        ]
                        delegate: Item {
                            objectName: "zoom:" + modelData.text
                            width: 24
                            height: 24
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.text
                            Accessible.onPressAction: toolbar.graph[modelData.action]()
                            activeFocusOnTab: true
                            Keys.onSpacePressed: toolbar.graph[modelData.action]()
                            Keys.onReturnPressed: toolbar.graph[modelData.action]()
                            KeyRing {}
                            Text {
                                anchors.centerIn: parent
                                text: Symbols.glyph(modelData.symbol)
                                font.pixelSize: 12
                                color: MainWindowStyle.primary
                            }
                            MouseArea {
                                id: zoomArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: toolbar.graph[modelData.action]()
                            }
                            ToolTip.visible: zoomArea.containsMouse
                            ToolTip.text: modelData.text
                        }
                    }
                }
            }
        }
    }

    // The results row: under the search field while it has focus and holds text.
    Item {
        objectName: "resultsRow"
        visible: { toolbar.graph.searchText; return toolbar.graph.showsResults(toolbar.searchFocused) }
        width: toolbar.width - 24
        height: visible ? results.height : 0
        // Under the search field: at its right end on one line, at its left end below the scope.
        GraphSearchResults {
            id: results
            graph: toolbar.graph
            width: Math.min(260, parent.width - 20)
            height: implicitHeight
            // At least a row, wherever the limit lies.
            maximumHeight: Math.max(34, toolbar.resultsLimit - parent.y)
            x: barRow.oneLine ? parent.width - 118 - width : 10
            onDismiss: toolbar.dismissSearch()
        }
    }
}
