import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// The Dashboard section: the greeting, then the loading indicator, the error card or the
// loaded page: four main cards in two columns (one column under 640 wide) and, folded away
// at first, the capture status and the detail cards in a grid of 300 to 520 wide columns.
ScrollView {
    id: page
    objectName: "dashboardSection"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})
    readonly property var reminders: model ? model.reminders : ({})
    property bool showsDetails: false
    // Closing the window takes the page off the screen, showing it again brings it back.
    readonly property bool onScreen: Window.window !== null && Window.window.visible
    onOnScreenChanged: if (model) model.setOnScreen(onScreen)
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    Item {
        width: page.availableWidth
        implicitHeight: column.implicitHeight + 40

        Column {
            id: column
            objectName: "dashboardColumn"
            width: Math.min(1200, parent.width - 40)
            x: (parent.width - width) / 2
            y: 20
            spacing: 12

            DashboardGreeting { text: page.state.greeting || "" }

            BusyIndicator {
                objectName: "dashboardLoading"
                visible: page.state.phase === "loading"
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 40
                bottomPadding: 40
            }

            CardSurface {
                objectName: "dashboardError"
                visible: page.state.phase === "error"
                EmptyCardText { objectName: "dashboardErrorText"; text: page.state.error || "" }
            }

            // The main cards.
            GridLayout {
                id: main
                objectName: "dashboardMainCards"
                visible: page.state.phase === "loaded"
                readonly property bool twoColumns: column.width >= 640
                width: parent.width
                columns: twoColumns ? 2 : 1
                columnSpacing: 12
                rowSpacing: 12
                ColumnLayout {
                    objectName: "dashboardLeftColumn"
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 12
                    ActivityHomeCard {
                        objectName: "activityCard"
                        Layout.fillWidth: true
                        activity: page.state.activity || ({})
                    }
                    RemindersCard {
                        objectName: "remindersCard"
                        visible: page.state.hasReminders === true
                        Layout.fillWidth: true
                        model: page.model
                        reminders: page.reminders
                    }
                }
                ColumnLayout {
                    objectName: "dashboardRightColumn"
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 12
                    MemoryListCard {
                        objectName: "recentlyLearnedCard"
                        Layout.fillWidth: true
                        title: "Recently learned"
                        symbol: "tray.full"
                        rows: page.state.recent || []
                        empty: "Nothing learned yet. Memories appear after captures are processed."
                        onOpen: (id) => page.model.openMemory(id)
                    }
                    QuickControlsCard {
                        objectName: "quickControlsCard"
                        Layout.fillWidth: true
                        model: page.model
                        quick: page.state.quick || ({})
                    }
                }
            }

            // Under the hood.
            Item { width: 1; height: 6; visible: main.visible }
            LinkButton {
                objectName: "dashboardDetailsToggle"
                visible: main.visible
                text: Symbols.glyph(page.showsDetails ? "chevron.down" : "chevron.right") + " Under the hood"
                font: MainWindowStyle.cardTitle
                color: MainWindowStyle.secondaryText
                Accessible.role: Accessible.Button
                Accessible.name: "Under the hood"
                onClicked: page.showsDetails = !page.showsDetails
            }
            Loader {
                objectName: "dashboardDetails"
                // The detail cards are made only while the section is open.
                active: main.visible && page.showsDetails
                visible: active
                width: parent.width
                sourceComponent: Column {
                    width: parent ? parent.width : 0
                    topPadding: 2
                    spacing: 12
                    CaptureStatusCard {
                        objectName: "captureStatusCard"
                        model: page.model
                        capture: page.state.capture || ({})
                        isLoading: page.state.isLoading === true
                    }
                    GridLayout {
                        id: grid
                        objectName: "dashboardDetailGrid"
                        readonly property int fitting: Math.max(1, Math.floor((parent.width + 12) / (300 + 12)))
                        readonly property real cellWidth: Math.min(520, (parent.width - 12 * (fitting - 1)) / fitting)
                        width: parent.width
                        columns: fitting
                        columnSpacing: 12
                        rowSpacing: 12
                        MemoryCountsCard {
                            objectName: "memoryCountsCard"
                            Layout.preferredWidth: grid.cellWidth
                            Layout.alignment: Qt.AlignTop
                            counts: page.state.memoryCounts || ({})
                            onOpenList: page.model.openMemoryList()
                        }
                        CommitmentsCard {
                            objectName: "commitmentsCard"
                            Layout.preferredWidth: grid.cellWidth
                            Layout.alignment: Qt.AlignTop
                            rows: page.state.commitments || []
                            onOpen: (id) => page.model.openMemory(id)
                        }
                        MemoryListCard {
                            objectName: "decisionsCard"
                            Layout.preferredWidth: grid.cellWidth
                            Layout.alignment: Qt.AlignTop
                            title: "Decisions"
                            symbol: "checkmark.seal"
                            rows: page.state.decisions || []
                            empty: "No decisions recorded yet."
                            onOpen: (id) => page.model.openMemory(id)
                        }
                        EntitiesCard {
                            objectName: "peopleCard"
                            Layout.preferredWidth: grid.cellWidth
                            Layout.alignment: Qt.AlignTop
                            title: "People this week"
                            symbol: "person.2"
                            rows: page.state.people || []
                            empty: "No one came up this week."
                            onOpen: (id) => page.model.openEntity(id)
                        }
                        EntitiesCard {
                            objectName: "projectsCard"
                            Layout.preferredWidth: grid.cellWidth
                            Layout.alignment: Qt.AlignTop
                            title: "Projects this week"
                            symbol: "folder"
                            rows: page.state.projects || []
                            empty: "No projects came up this week."
                            onOpen: (id) => page.model.openEntity(id)
                        }
                        PipelineCard {
                            objectName: "pipelineCard"
                            Layout.preferredWidth: grid.cellWidth
                            Layout.alignment: Qt.AlignTop
                            pipeline: page.state.pipeline || ({})
                        }
                        UsageCard {
                            objectName: "usageCard"
                            Layout.preferredWidth: grid.cellWidth
                            Layout.alignment: Qt.AlignTop
                            usage: page.state.usage || ({})
                            onOpenLedger: page.model.openLedger()
                        }
                    }
                }
            }
        }
    }
}
