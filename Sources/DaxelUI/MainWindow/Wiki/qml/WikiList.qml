import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// The Wiki's list: header, search field, tabs with their counts, the error line, the empty
// card and one row per entity, at most 820 wide and centred.
ScrollView {
    id: list
    objectName: "wikiList"
    property QtObject model: null
    property var state: ({})
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    /// Scrolls the list so that the item the keyboard reached shows whole.
    function bringIntoView(item) {
        const flick = list.contentItem
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        if (top < flick.contentY) flick.contentY = Math.max(0, top - 8)
        else if (top + item.height > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, top + item.height - flick.height + 8)
    }

    Item {
        width: list.availableWidth
        implicitHeight: column.implicitHeight + 40

        ColumnLayout {
            id: column
            width: Math.min(820, parent.width - 40)
            x: (parent.width - width) / 2
            y: 20
            spacing: 12

            RowLayout {
                spacing: 12
                Rectangle {
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: 10
                    color: Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b, 0.18)
                    Text {
                        anchors.centerIn: parent
                        text: "▤"
                        font.pixelSize: 20
                        font.weight: Font.Medium
                        color: MainWindowStyle.primary
                        Accessible.ignored: true
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Text {
                        text: wording.forDisplay("Wiki")
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                        font.family: "serif"
                        color: MainWindowStyle.primary
                    }
                    Text {
                        text: wording.forDisplay("Everything Daxel knows, page by page.")
                        font: MainWindowStyle.body
                        color: MainWindowStyle.secondaryText
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: search.implicitHeight + 16
                radius: 8
                color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.1)
                RowLayout {
                    id: search
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.topMargin: 8
                    anchors.bottomMargin: 8
                    spacing: 8
                    Text { text: "⌕"; color: MainWindowStyle.secondaryText; font: MainWindowStyle.body }
                    TextField {
                        id: field
                        objectName: "wikiSearchField"
                        Layout.fillWidth: true
                        background: null
                        padding: 0
                        font: MainWindowStyle.body
                        color: MainWindowStyle.primary
                        placeholderText: wording.forDisplay("Search all pages…")
                        Accessible.name: placeholderText
                        text: list.state.query || ""
                        onTextEdited: list.model.setQuery(text)
                        Keys.onDownPressed: rowsRepeater.focusRow(0)
                    }
                    Text {
                        objectName: "wikiClearSearch"
                        visible: (list.state.query || "") !== ""
                        text: "⊗"
                        font: MainWindowStyle.body
                        color: MainWindowStyle.tertiaryText
                        TapHandler { onTapped: list.model.clearQuery() }
                        Accessible.role: Accessible.Button
                        Accessible.name: "Clear"
                    }
                }
            }

            // The tabs wrap onto a second line in a narrow window rather than running out of sight.
            Flow {
                id: tabs
                objectName: "wikiTabs"
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: list.state.tabs || []
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "wikiTab_" + modelData.id
                        implicitWidth: label.implicitWidth + 20
                        implicitHeight: Math.max(24, label.implicitHeight + 10)
                        radius: height / 2
                        color: modelData.selected
                               ? Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b, 0.22)
                               : Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.1)
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: MainWindowStyle.secondary.pixelSize
                            font.weight: Font.Medium
                            color: modelData.selected ? MainWindowStyle.accent : MainWindowStyle.primary
                        }
                        TapHandler { onTapped: list.model.pickTab(modelData.id) }
                        // Tab stops at each, with a ring; Space or Return picks it, Left and Right step along.
                        activeFocusOnTab: true
                        Rectangle {
                            anchors.fill: parent; anchors.margins: -2; radius: parent.radius + 2
                            color: "transparent"; border.width: 2; border.color: MainWindowStyle.accent
                            visible: parent.activeFocus
                        }
                        Keys.onSpacePressed: list.model.pickTab(modelData.id)
                        Keys.onReturnPressed: list.model.pickTab(modelData.id)
                        Keys.onEnterPressed: list.model.pickTab(modelData.id)
                        Keys.onLeftPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onRightPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label
                    }
                }
            }

            Text {
                objectName: "wikiError"
                visible: list.state.hasError === true
                Layout.fillWidth: true
                text: list.state.error || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: MainWindowStyle.error
                font: MainWindowStyle.secondary
            }

            CardSurface {
                objectName: "wikiEmpty"
                visible: list.state.showEmpty === true
                Layout.fillWidth: true
                EmptyCardText { text: list.state.emptyText || "" }
            }

            Column {
                objectName: "wikiRows"
                Layout.fillWidth: true
                spacing: 2
                Repeater {
                    id: rowsRepeater
                    model: list.state.rows || []
                    function focusRow(i) {
                        const row = itemAt(Math.max(0, Math.min(count - 1, i)))
                        if (row) row.forceActiveFocus(Qt.TabFocusReason)
                    }
                    delegate: WikiRow {
                        required property var modelData
                        required property int index
                        objectName: "wikiRow_" + modelData.id
                        width: column.width
                        node: modelData
                        onClicked: list.model.openNode(modelData.id)
                        onActiveFocusChanged: if (activeFocus) list.bringIntoView(this)
                        // Up and Down step from page to page.
                        Keys.onUpPressed: rowsRepeater.focusRow(index - 1)
                        Keys.onDownPressed: rowsRepeater.focusRow(index + 1)
                    }
                }
            }
        }
    }
}
