import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "qrc:/DaxelUI/Shared/qml"
import "AboutYouSymbols.js" as Symbols

// The About You section: what Daxel knows about the user by category, the learning switches and
// status, a field to add a fact, and a way to clear everything. Every change goes through the
// engine; the page keeps only what is being typed and which dialog is open.
ScrollView {
    id: aboutView
    objectName: "aboutYouSection"
    property var model
    property string draftCategory: "identity"
    readonly property alias addField: addField
    readonly property alias clearDialog: clearDialog
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    // Nothing is wider than the page: no horizontal bar, nor its strip along the foot taking
    // the clicks meant for what shows there.
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    Item {
        width: aboutView.availableWidth
        implicitHeight: content.implicitHeight + 40

        ColumnLayout {
            id: content
            x: Math.max(20, (parent.width - width) / 2)
            y: 20
            width: Math.min(760, aboutView.availableWidth - 40)
            spacing: 12

            // Header.
            ColumnLayout {
                spacing: 3
                Text {
                    text: "About you"
                    font.family: "serif"
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    color: MainWindowStyle.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: aboutView.model.subtitle
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                }
            }

            // Controls.
            CardSurface {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text { text: "Keep learning about me"; font.pixelSize: 13; font.weight: Font.Medium; color: MainWindowStyle.primary }
                            Text {
                                objectName: "learnedLine"
                                text: aboutView.model.learnedLine
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                font: MainWindowStyle.secondary
                                color: MainWindowStyle.secondaryText
                            }
                        }
                        DaxelSwitch {
                            objectName: "learnsSwitch"
                            checked: aboutView.model.learns
                            onToggled: aboutView.model.setLearns(checked)
                            Accessible.name: "Keep learning about me"
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text { text: "Let the agent use this"; font.pixelSize: 13; font.weight: Font.Medium; color: MainWindowStyle.primary }
                            Text { text: "So answers and drafts fit who you are."; font: MainWindowStyle.secondary; color: MainWindowStyle.secondaryText }
                        }
                        DaxelSwitch {
                            objectName: "agentUsesSwitch"
                            checked: aboutView.model.agentUses
                            onToggled: aboutView.model.setAgentUses(checked)
                            Accessible.name: "Let the agent use this"
                        }
                    }
                    RowLayout {
                        Layout.topMargin: 4
                        spacing: 8
                        BusyIndicator {
                            objectName: "learningSpinner"
                            visible: aboutView.model.isLearning
                            running: visible
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                        }
                        Button {
                            objectName: "updateNow"
                            text: "Update now"
                            enabled: aboutView.model.canLearn && !aboutView.model.isLearning
                            onClicked: aboutView.model.updateNow()
                        }
                        Text {
                            objectName: "learningError"
                            visible: text !== ""
                            Layout.fillWidth: true
                            text: aboutView.model.lastError
                            font: MainWindowStyle.secondary
                            color: "orange"
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            // Add field.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: addRow.implicitHeight + 14
                radius: 8
                color: Qt.rgba(MainWindowStyle.secondaryText.r, MainWindowStyle.secondaryText.g,
                               MainWindowStyle.secondaryText.b, 0.08)
                RowLayout {
                    id: addRow
                    x: 10; y: 7
                    width: parent.width - 20
                    spacing: 8
                    Text {
                        text: Symbols.glyph("plus")
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: MainWindowStyle.secondaryText
                        Accessible.ignored: true
                    }
                    TextInput {
                        id: addField
                        objectName: "addField"
                        Layout.fillWidth: true
                        // Reached with Tab as the section's other controls are.
                        activeFocusOnTab: true
                        font: MainWindowStyle.body
                        color: MainWindowStyle.primary
                        clip: true
                        selectByMouse: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Add something about you…"
                        function submit() {
                            if (aboutView.model.add(text, aboutView.draftCategory)) text = ""
                            forceActiveFocus()
                        }
                        Keys.onReturnPressed: submit()
                        Keys.onEnterPressed: submit()
                        Text {
                            visible: addField.text.length === 0
                            text: "Add something about you…"
                            font: addField.font
                            color: MainWindowStyle.tertiaryText
                            Accessible.ignored: true
                        }
                    }
                    Item {
                        objectName: "categoryPicker"
                        implicitWidth: pickerLabel.implicitWidth + 22
                        implicitHeight: 24
                        Accessible.role: Accessible.ButtonMenu
                        Accessible.name: pickerLabel.text
                        Accessible.onPressAction: categoryMenu.open()
                        // Reached with Tab after the field; Space and Return open its menu.
                        activeFocusOnTab: true
                        Keys.onSpacePressed: categoryMenu.open()
                        Keys.onReturnPressed: categoryMenu.open()
                        Keys.onEnterPressed: categoryMenu.open()
                        Rectangle {
                            anchors.fill: parent
                            radius: 5
                            color: MainWindowStyle.controlBackground
                            border.width: 0.5
                            border.color: MainWindowStyle.separator
                        }
                        Rectangle {
                            objectName: "pickerFocusRing"
                            anchors.fill: parent
                            anchors.margins: -2
                            radius: 7
                            color: "transparent"
                            border.width: 2
                            border.color: MainWindowStyle.accent
                            visible: parent.activeFocus
                        }
                        Text {
                            id: pickerLabel
                            x: 7
                            anchors.verticalCenter: parent.verticalCenter
                            text: {
                                const list = aboutView.model.categories
                                for (let i = 0; i < list.length; ++i)
                                    if (list[i].category === aboutView.draftCategory) return list[i].title
                                return ""
                            }
                            font.pixelSize: 12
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
                        MouseArea { anchors.fill: parent; onClicked: categoryMenu.open() }
                        Popup {
                            id: categoryMenu
                            objectName: "categoryMenu"
                            y: parent.height + 2
                            x: parent.width - width
                            width: 140
                            padding: 4
                            focus: true
                            // The keys walk the kinds, from the one chosen.
                            onOpened: { contentItem.start(); contentItem.forceActiveFocus() }
                            background: Rectangle {
                                radius: 6
                                color: MainWindowStyle.windowBackground
                                border.width: 0.5
                                border.color: MainWindowStyle.separator
                            }
                            contentItem: MenuColumn {
                                Repeater {
                                    model: aboutView.model.categories
                                    delegate: AboutMenuEntry {
                                        title: modelData.title
                                        checked: modelData.category === aboutView.draftCategory
                                        onTriggered: { aboutView.draftCategory = modelData.category; categoryMenu.close() }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Empty card.
            CardSurface {
                objectName: "emptyCard"
                visible: !aboutView.model.hasFacts
                Layout.fillWidth: true
                EmptyCardText { objectName: "emptyText"; text: aboutView.model.emptyText }
            }

            // One card per category with facts.
            Repeater {
                model: aboutView.model.cards
                delegate: CardSurface {
                    objectName: "categoryCard"
                    Layout.fillWidth: true
                    ColumnLayout {
                        width: parent.width
                        spacing: 4
                        CardHeader { title: modelData.title; symbol: Symbols.glyph(modelData.symbol) }
                        Repeater {
                            model: modelData.facts
                            delegate: AboutFactRow {
                                Layout.fillWidth: true
                                page: aboutView.model
                                fact: modelData
                            }
                        }
                    }
                }
            }

            Text {
                id: clearEverything
                objectName: "clearEverything"
                visible: aboutView.model.hasFacts
                text: "Clear everything…"
                font: MainWindowStyle.secondary
                color: "#d70015"
                // A pointer's target of 24 high, and a Tab stop that Space and Return press.
                Layout.preferredHeight: Math.max(24, implicitHeight)
                verticalAlignment: Text.AlignVCenter
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: aboutView.askToClear(false)
                Keys.onSpacePressed: aboutView.askToClear(true)
                Keys.onReturnPressed: aboutView.askToClear(true)
                Keys.onEnterPressed: aboutView.askToClear(true)
                Rectangle {
                    objectName: "clearFocusRing"
                    anchors.fill: parent
                    anchors.margins: -2
                    radius: 4
                    color: "transparent"
                    border.width: 2
                    border.color: MainWindowStyle.accent
                    visible: parent.activeFocus
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: aboutView.askToClear(false) }
            }
        }
    }

    // The clear confirmation; asked from the keys, it takes them (on Cancel, the safe choice)
    // and gives them back when it closes: to "Clear everything…", or to the add field once the
    // page is empty.
    property bool clearAskedByKeys: false
    property bool clearChosen: false
    function askToClear(byKeys) {
        clearAskedByKeys = byKeys
        clearChosen = false
        clearDialog.open()
    }
    Popup {
        id: clearDialog
        objectName: "clearDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        onOpened: if (aboutView.clearAskedByKeys) cancelClear.forceActiveFocus(Qt.TabFocusReason)
        onClosed: {
            if (!aboutView.clearAskedByKeys) return
            if (aboutView.clearChosen) addField.forceActiveFocus(Qt.PopupFocusReason)
            else clearEverything.forceActiveFocus(Qt.PopupFocusReason)
        }
        width: 300
        padding: 18
        background: Rectangle {
            radius: 10
            color: MainWindowStyle.windowBackground
            border.width: 0.5
            border.color: MainWindowStyle.separator
        }
        contentItem: ColumnLayout {
            spacing: 10
            Text {
                text: "Clear About you?"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: MainWindowStyle.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "This removes every fact on this page, including ones you wrote."
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button { id: cancelClear; objectName: "cancelClear"; text: "Cancel"; onClicked: clearDialog.close() }
                Button {
                    objectName: "confirmClear"
                    text: "Clear everything"
                    palette.buttonText: "#d70015"
                    onClicked: {
                        aboutView.clearChosen = true
                        aboutView.model.clearAll()
                        clearDialog.close()
                    }
                }
            }
        }
    }
}
