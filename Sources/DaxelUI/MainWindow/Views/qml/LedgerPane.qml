import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Data Flow pane: every request sent to a model provider, newest first, narrowed by purpose
// and outcome, with the count shown, Refresh and, while older rows may exist, Load Older. The
// filters and the footer scroll with the rows.
Item {
    id: pane
    objectName: "ledgerPane"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    component Picker: ComboBox {
        font: MainWindowStyle.body
        implicitWidth: Math.max(150, implicitContentWidth + 40)
        indicator: Text {
            x: parent.width - width - 8
            anchors.verticalCenter: parent.verticalCenter
            text: "⌄"
            color: MainWindowStyle.secondaryText
        }
    }

    DataFlowLedger {
        objectName: "dataFlowLedger"
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 16
        rows: pane.model ? pane.model.rows : null
        emptyText: pane.state.emptyText || ""
        onToggle: (id) => pane.model.toggle(id)
        above: ColumnLayout {
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Picker {
                    objectName: "ledger.purpose"
                    model: pane.state.purposes || []
                    currentIndex: pane.state.purposeIndex || 0
                    Accessible.name: wording.forDisplay("Purpose")
                    onActivated: (index) => {
                        pane.model.choosePurpose(index)
                        currentIndex = Qt.binding(() => pane.state.purposeIndex || 0)
                    }
                }
                Picker {
                    objectName: "ledger.outcome"
                    model: pane.state.outcomes || []
                    currentIndex: pane.state.outcomeIndex || 0
                    Accessible.name: wording.forDisplay("Outcome")
                    onActivated: (index) => {
                        pane.model.chooseOutcome(index)
                        currentIndex = Qt.binding(() => pane.state.outcomeIndex || 0)
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "ledger.count"
                    text: pane.state.count || ""
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    objectName: "ledger.refresh"
                    text: wording.forDisplay("Refresh")
                    flat: true
                    font: MainWindowStyle.body
                    palette.buttonText: MainWindowStyle.accent
                    onClicked: pane.model.reload()
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }
        }
        below: ColumnLayout {
            spacing: 8
            Button {
                objectName: "ledger.loadOlder"
                visible: pane.state.hasMore === true
                enabled: pane.state.isLoading !== true
                text: wording.forDisplay("Load Older")
                flat: true
                font: MainWindowStyle.body
                palette.buttonText: MainWindowStyle.accent
                onClicked: pane.model.loadOlder()
            }
            Text {
                objectName: "ledger.footer"
                Layout.fillWidth: true
                text: pane.state.footer || ""
                wrapMode: Text.Wrap
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }
            Text {
                objectName: "ledger.error"
                visible: (pane.state.error || "") !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: pane.state.error || ""
                color: MainWindowStyle.error
                font: MainWindowStyle.body
            }
            // Room for the section's banner under the last row.
            Item { Layout.preferredHeight: 80 }
        }
    }
}
