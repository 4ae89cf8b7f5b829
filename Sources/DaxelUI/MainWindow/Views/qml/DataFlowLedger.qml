import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Requests sent to model providers, one disclosure row each: purpose, provider and model,
// outcome and age; expanded, where it went, its size, how many captures it held, the error if
// any and the start of exactly what was sent. It only reports which row was toggled.
ListView {
    id: list
    /// The rows as a list model whose one role, "modelData", holds a row's words.
    property var rows: null
    property string emptyText: ""
    /// What the list shows above its rows and below them; both scroll with it.
    property Component above: null
    property Component below: null
    signal toggle(string id)
    clip: true
    spacing: 6
    boundsBehavior: Flickable.StopAtBounds
    // Only the rows in sight are made: a long log holds thousands.
    model: list.rows
    ScrollBar.vertical: ScrollBar {}

    header: Column {
        width: list.width
        spacing: 6
        Loader { width: parent.width; sourceComponent: list.above }
        Text {
            objectName: "dataFlow.empty"
            visible: list.count === 0
            text: list.emptyText
            font: MainWindowStyle.body
            color: MainWindowStyle.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { width: 1; height: 1 }
    }
    footer: Loader { width: list.width; sourceComponent: list.below }
    delegate: ColumnLayout {
        id: row
        required property var modelData
        objectName: "dataFlow.row." + modelData.id
        width: ListView.view ? ListView.view.width : 0
        spacing: 6
        RowLayout {
            objectName: "summary"
            Layout.fillWidth: true
            spacing: 8
            Accessible.role: Accessible.Button
            Accessible.name: row.modelData.purpose + " " + row.modelData.providerAndModel + " " + row.modelData.outcome
            Text { text: row.modelData.expanded ? "▾" : "▸"; font: MainWindowStyle.body; color: MainWindowStyle.secondaryText }
            Text { objectName: "symbol"; text: row.modelData.glyph; font: MainWindowStyle.body; color: MainWindowStyle.secondaryText }
            Text { objectName: "purpose"; text: row.modelData.purpose; font: MainWindowStyle.body; color: MainWindowStyle.primary }
            Text {
                objectName: "providerAndModel"
                Layout.fillWidth: true
                text: row.modelData.providerAndModel
                elide: Text.ElideRight
                maximumLineCount: 1
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
            Text {
                objectName: "outcome"
                text: row.modelData.outcome
                font: MainWindowStyle.body
                color: row.modelData.outcomeIsWarning ? MainWindowStyle.error : MainWindowStyle.secondaryText
            }
            Text { objectName: "age"; text: row.modelData.age; font: MainWindowStyle.body; color: MainWindowStyle.secondaryText }
            TapHandler { onTapped: list.toggle(row.modelData.id) }
        }
        ColumnLayout {
            objectName: "details"
            visible: row.modelData.expanded === true
            Layout.fillWidth: true
            Layout.leftMargin: 20
            spacing: 6
            Text {
                objectName: "destination"
                text: row.modelData.destination
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }
            Text {
                objectName: "error"
                visible: row.modelData.error !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: row.modelData.error
                font: MainWindowStyle.secondary
                color: MainWindowStyle.error
            }
            // The preview is made only while its row is open: a long log holds many rows.
            Loader {
                objectName: "preview"
                Layout.fillWidth: true
                Layout.preferredHeight: item ? item.preferredHeight : 0
                active: row.modelData.expanded === true
                sourceComponent: ScrollView {
                    id: previewScroll
                    readonly property real preferredHeight: Math.min(previewText.implicitHeight, 160)
                    clip: true
                    ScrollBar.vertical.policy: previewText.implicitHeight > 160 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    TextEdit {
                        id: previewText
                        objectName: "previewText"
                        width: previewScroll.availableWidth
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        text: row.modelData.preview
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 11
                        color: MainWindowStyle.primary
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }
    }
}
