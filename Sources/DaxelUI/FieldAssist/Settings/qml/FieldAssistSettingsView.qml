import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// Rader Ivadev's pane: one scrolling form of sections, with the model's banner over its bottom
// edge. It holds no value of its own: every control shows what the model stores and hands each
// change to one model operation; a refused change shows the stored value again.
Item {
    id: pane
    objectName: "fieldAssistSettingsPane"
    property QtObject model: null
    readonly property bool ready: model !== null
    // Each showing loads once: the app status, then this run's fills.
    property bool appeared: false
    function appearOnce() {
        if (model && !appeared) {
            appeared = true
            model.appear()
        }
    }
    onModelChanged: appearOnce()
    Component.onCompleted: appearOnce()

    // One fill of this run: what it did, where and when, its text, why, and its undo.
    component FillRecordRow: ColumnLayout {
        id: fill
        required property var record
        objectName: "fill:" + record.summary
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: fill.record.summary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                    wrapMode: Text.Wrap
                }
                Text {
                    text: fill.record.detail
                    font: MainWindowStyle.secondary
                    color: MainWindowStyle.secondaryText
                }
            }
            Button {
                objectName: "why:" + fill.record.summary
                flat: true
                font: MainWindowStyle.body
                text: fill.record.expanded ? wording.forDisplay("Hide Why") : wording.forDisplay("Why This?")
                onClicked: pane.model.toggleWhy(fill.record.id)
            }
            Text {
                visible: fill.record.hasUndo && fill.record.undone
                text: wording.forDisplay("Undone")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }
            Button {
                objectName: "undo:" + fill.record.summary
                visible: fill.record.hasUndo && !fill.record.undone
                enabled: !fill.record.undoing
                font: MainWindowStyle.body
                text: wording.forDisplay("Undo")
                onClicked: pane.model.undo(fill.record.id)
            }
        }
        Rectangle {
            visible: fill.record.hasText
            Layout.fillWidth: true
            implicitHeight: filledText.height + 12
            radius: 6
            color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.05)
            FontMetrics {
                id: filledMetrics
                font: filledText.font
            }
            TextEdit {
                id: filledText
                x: 6
                y: 6
                width: parent.width - 12
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 12
                color: MainWindowStyle.primary
                text: fill.record.text
                clip: true
                // Two lines while collapsed.
                height: fill.record.expanded ? implicitHeight : Math.min(implicitHeight, filledMetrics.lineSpacing * 2)
            }
        }
        ColumnLayout {
            visible: fill.record.expanded
            Layout.fillWidth: true
            Layout.leftMargin: 6
            spacing: 4
            Text {
                visible: fill.record.why.rationale !== ""
                Layout.fillWidth: true
                text: fill.record.why.rationale
                font: MainWindowStyle.secondary
                color: MainWindowStyle.primary
                wrapMode: Text.Wrap
            }
            Text {
                visible: fill.record.why.citations.length === 0
                text: wording.forDisplay("No memory was used.")
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
            }
            Repeater {
                model: fill.record.why.citations
                delegate: ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        text: modelData.heading
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.secondaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.excerpt
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.primary
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }
            }
            Text {
                visible: fill.record.why.searchedFor !== ""
                text: fill.record.why.searchedFor
                font: MainWindowStyle.secondary
                color: MainWindowStyle.tertiaryText
            }
            Text {
                visible: fill.record.why.modelID !== ""
                text: fill.record.why.modelID
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 11
                color: MainWindowStyle.tertiaryText
            }
        }
    }

    // What Rader Ivadev reads, and what it never reads or does: each mark on the first line of its
    // own item. The item is as tall as its text wrapped at the width it has, so a long item never
    // runs into the next one's line. A column, not a layout: a layout sets a row's width while it
    // arranges the rows and took no notice of the height that width then gave the label, so a
    // wrapped first item kept one line's height at first show and the marks below it stood a line
    // off; a column places each row below the last one's height as it is.
    component ScopeList: Column {
        id: scopeList
        objectName: "scopeList"
        spacing: 8
        Accessible.role: Accessible.List
        Accessible.name: wording.forDisplay("What Rader Ivadev Reads")
        Repeater {
            model: pane.ready ? pane.model.scopeItems : []
            delegate: Item {
                id: scopeRow
                required property var modelData
                required property int index
                objectName: "scope:" + index
                width: scopeList.width
                height: Math.max(mark.height, label.height)
                Accessible.role: Accessible.ListItem
                Accessible.name: (modelData.reads ? wording.forDisplay("Reads: ") : wording.forDisplay("Never: ")) + modelData.text
                Text {
                    id: mark
                    objectName: "mark"
                    width: 14
                    text: scopeRow.modelData.glyph
                    font.pixelSize: 12
                    color: scopeRow.modelData.reads ? MainWindowStyle.primary : MainWindowStyle.secondaryText
                    Accessible.ignored: true
                }
                Text {
                    id: label
                    objectName: "label"
                    x: mark.width + 6
                    width: scopeRow.width - x
                    text: scopeRow.modelData.text
                    font.pixelSize: 12
                    color: scopeRow.modelData.reads ? MainWindowStyle.primary : MainWindowStyle.secondaryText
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
        }
    }

    SettingsPaneForm {
        anchors.fill: parent
        visible: pane.ready

        SettingsCard {
            objectName: "unavailableSection"
            visible: pane.ready && !pane.model.isAvailable
            Text {
                text: "! " + wording.forDisplay("Rader Ivadev isn't available in this build.")
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
        }

        SettingsCard {
            objectName: "mainSection"
            title: wording.forDisplay("Rader Ivadev")
            enabled: pane.ready && pane.model.isAvailable
            footer: wording.forDisplay("Click the logo beside a text field, or press the shortcut, to fill it from your memory: an email address in an email field, a subject in a subject line, a reply in your style in a message box. Option-click or right-click the logo for more. Nothing is ever submitted for you.")
            DaxelSwitch {
                objectName: "enabledSwitch"
                text: wording.forDisplay("Show the Daxel logo on text fields")
                font: MainWindowStyle.body
                checked: pane.ready && pane.model.isEnabled
                onToggled: { pane.model.setEnabled(checked); checked = Qt.binding(() => pane.ready && pane.model.isEnabled) }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: wording.forDisplay("Fill the focused field")
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                    Layout.fillWidth: true
                }
                ShortcutRecorder {
                    objectName: "fillShortcutRecorder"
                    name: wording.forDisplay("Fill the focused field")
                    hasShortcut: pane.ready && pane.model.hasFillShortcut
                    keyCode: pane.ready ? pane.model.fillKeyCode : 0
                    modifiers: pane.ready ? pane.model.fillModifiers : 0
                    allowsClearing: true
                    onChanged: (has, code, mask) => has ? pane.model.recordFillShortcut(code, mask) : pane.model.clearFillShortcut()
                }
            }
        }

        SettingsCard {
            title: wording.forDisplay("Behavior")
            footer: wording.forDisplay("When your memory doesn't hold what a field asks for, Rader Ivadev says so instead of guessing. Personal details such as email addresses, phone numbers and addresses are only filled when a capture states them.")
            DaxelSwitch {
                objectName: "showOptionsSwitch"
                text: wording.forDisplay("Offer Ask agent and Add instruction right away")
                font: MainWindowStyle.body
                checked: pane.ready && pane.model.showOptionsWhenMemoryMissing
                onToggled: { pane.model.setShowOptionsWhenMemoryMissing(checked); checked = Qt.binding(() => pane.ready && pane.model.showOptionsWhenMemoryMissing) }
            }
            DaxelSwitch {
                objectName: "soundsSwitch"
                text: wording.forDisplay("Play a soft sound while it works")
                font: MainWindowStyle.body
                checked: pane.ready && pane.model.playsSounds
                onToggled: { pane.model.setPlaysSounds(checked); checked = Qt.binding(() => pane.ready && pane.model.playsSounds) }
            }
            DaxelSwitch {
                objectName: "surroundingSwitch"
                text: wording.forDisplay("Include other labels from the same form")
                font: MainWindowStyle.body
                checked: pane.ready && pane.model.includeSurroundingText
                onToggled: { pane.model.setIncludeSurroundingText(checked); checked = Qt.binding(() => pane.ready && pane.model.includeSurroundingText) }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: wording.forDisplay("Keep Undo beside the logo for")
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                    // The stepper is named so and says its value itself.
                    Accessible.ignored: true
                }
                Text {
                    objectName: "undoLabel"
                    text: pane.ready ? pane.model.undoLabel : ""
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                    Accessible.ignored: true
                }
                Stepper {
                    objectName: "undoStepper"
                    // The label beside it shows the value.
                    showsValue: false
                    from: 3
                    to: 15
                    stepSize: 1
                    value: pane.ready ? pane.model.undoSeconds : 3
                    Accessible.name: wording.forDisplay("Keep Undo beside the logo for")
                    onValueModified: { pane.model.setUndoSeconds(value); value = Qt.binding(() => pane.ready ? pane.model.undoSeconds : 3) }
                }
            }
        }

        SettingsCard {
            title: wording.forDisplay("Data Flow")
            footer: wording.forDisplay("A click sends the field's label, the other labels in its form and the matching memory to your model. This is the same switch as in Privacy, and every request is listed in the data-flow log.")
            DaxelSwitch {
                objectName: "confirmSwitch"
                text: wording.forDisplay("Ask before each cloud request")
                font: MainWindowStyle.body
                enabled: pane.ready && pane.model.cloudProcessingEnabled
                checked: pane.ready && pane.model.confirmEachCloudSend
                onToggled: { pane.model.setConfirmEachCloudSend(checked); checked = Qt.binding(() => pane.ready && pane.model.confirmEachCloudSend) }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: wording.forDisplay("Right now")
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                }
                Text {
                    objectName: "flowLabel"
                    text: pane.ready ? pane.model.flowGlyph + " " + pane.model.flowLabel : ""
                    font: MainWindowStyle.body
                    color: MainWindowStyle.secondaryText
                }
            }
        }

        SettingsCard {
            objectName: "hiddenAppsSection"
            title: wording.forDisplay("Hidden in Apps")
            footer: wording.forDisplay("Apps excluded from capture, password managers and banking apps never show the logo.")
            Repeater {
                model: pane.ready ? pane.model.hiddenApps : []
                delegate: RowLayout {
                    required property var modelData
                    objectName: "hiddenApp:" + modelData.bundleID
                    Layout.fillWidth: true
                    Text {
                        text: modelData.name
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: MainWindowStyle.body
                        color: MainWindowStyle.primary
                    }
                    Text {
                        text: modelData.bundleID
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.secondaryText
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "showAgain:" + modelData.bundleID
                        flat: true
                        font: MainWindowStyle.body
                        text: wording.forDisplay("Show Again")
                        onClicked: pane.model.showAppAgain(modelData.bundleID)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    objectName: "newAppField"
                    // A screen reader names the field by what it asks for, as the placeholder shows it.
                    Accessible.name: placeholderText
                    Layout.fillWidth: true
                    font: MainWindowStyle.body
                    placeholderText: wording.forDisplay("Bundle ID, e.g. vud.apple.Notes")
                    text: pane.ready ? pane.model.newApp : ""
                    onTextEdited: pane.model.newApp = text
                    onAccepted: pane.model.addApp()
                }
                Button {
                    id: runningAppsButton
                    objectName: "runningAppsButton"
                    font: MainWindowStyle.body
                    text: wording.forDisplay("Running Apps")
                    onClicked: {
                        runningAppsMenu.entries = pane.model.runningAppEntries()
                        runningAppsMenu.popup(runningAppsButton, 0, runningAppsButton.height)
                    }
                    Menu {
                        id: runningAppsMenu
                        objectName: "runningAppsMenu"
                        property var entries: []
                        // The list is read afresh at every opening; its rows go when it closes.
                        onClosed: entries = []
                        Repeater {
                            model: runningAppsMenu.entries
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "runningApp:" + modelData.bundleID
                                text: modelData.name
                                font: MainWindowStyle.body
                                onTriggered: pane.model.chooseRunningApp(modelData.bundleID)
                            }
                        }
                    }
                }
                Button {
                    objectName: "hideAppButton"
                    font: MainWindowStyle.body
                    text: wording.forDisplay("Hide")
                    enabled: pane.ready && pane.model.newApp.length > 0
                    onClicked: pane.model.addApp()
                }
            }
        }

        SettingsCard {
            objectName: "hiddenSitesSection"
            title: wording.forDisplay("Hidden on Websites")
            footer: wording.forDisplay("A site also hides the logo on its subdomains. Private and incognito windows never show it.")
            Repeater {
                model: pane.ready ? pane.model.hiddenSites : []
                delegate: RowLayout {
                    required property var modelData
                    objectName: "hiddenSite:" + modelData
                    Layout.fillWidth: true
                    Text {
                        text: modelData
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        font: MainWindowStyle.body
                        color: MainWindowStyle.primary
                    }
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "showAgainSite:" + modelData
                        flat: true
                        font: MainWindowStyle.body
                        text: wording.forDisplay("Show Again")
                        onClicked: pane.model.showSiteAgain(modelData)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    objectName: "newHostField"
                    Accessible.name: placeholderText
                    Layout.fillWidth: true
                    font: MainWindowStyle.body
                    placeholderText: wording.forDisplay("Website, e.g. ") + (pane.ready ? pane.model.exampleWebsite : "")
                    text: pane.ready ? pane.model.newHost : ""
                    onTextEdited: pane.model.newHost = text
                    onAccepted: pane.model.addHost()
                }
                Button {
                    objectName: "hideHostButton"
                    font: MainWindowStyle.body
                    text: wording.forDisplay("Hide")
                    enabled: pane.ready && pane.model.newHost.length > 0
                    onClicked: pane.model.addHost()
                }
            }
        }

        SettingsCard {
            objectName: "recentFillsSection"
            footer: wording.forDisplay("Kept in memory for this session only. Undo restores a field only if you haven't edited it since.")
            RowLayout {
                Layout.fillWidth: true
                CardHeader { title: wording.forDisplay("Recent Fills") }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "refreshFills"
                    flat: true
                    font: MainWindowStyle.secondary
                    text: wording.forDisplay("Refresh")
                    onClicked: pane.model.refreshFills()
                }
            }
            Text {
                visible: pane.ready && pane.model.fills.length === 0
                text: wording.forDisplay("Nothing filled yet this session.")
                font: MainWindowStyle.body
                color: MainWindowStyle.secondaryText
            }
            Repeater {
                model: pane.ready ? pane.model.fills : []
                delegate: FillRecordRow {
                    required property var modelData
                    record: modelData
                }
            }
        }

        SettingsCard {
            objectName: "noFieldAccessSection"
            visible: pane.ready && pane.model.appsWithoutFieldAccess.length > 0
            title: wording.forDisplay("Apps Without Field Access")
            footer: wording.forDisplay("Seen this session. These apps don't expose their text fields to accessibility tools, so the logo can't appear there.")
            Repeater {
                model: pane.ready ? pane.model.appsWithoutFieldAccess : []
                delegate: RowLayout {
                    required property var modelData
                    Text { text: modelData.name; font: MainWindowStyle.body; color: MainWindowStyle.primary }
                    Text {
                        visible: modelData.bundleID !== ""
                        text: modelData.bundleID
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.secondaryText
                    }
                }
            }
        }

        SettingsCard {
            title: wording.forDisplay("What Rader Ivadev Reads")
            Layout.bottomMargin: 80
            // Some height of its own from the start: the card's layout leaves out an item of no
            // height, and the column has none until the layout gives it its width.
            ScopeList { Layout.fillWidth: true; Layout.minimumHeight: 1 }
        }
    }

    StatusBanner {
        objectName: "fieldAssistBanner"
        anchors.bottom: parent.bottom
        message: pane.ready && !pane.model.bannerIsError ? pane.model.bannerText : ""
        error: pane.ready && pane.model.bannerIsError ? pane.model.bannerText : ""
        onDismiss: pane.model.dismissBanner()
    }
}
