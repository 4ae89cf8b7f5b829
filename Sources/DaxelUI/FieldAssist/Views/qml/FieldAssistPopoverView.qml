import QtQuick
import QtQuick.Layouts
import Daxel.Panel
import Daxel.FieldAssist

// Rader Ivadev's popover: a header naming the field and one face (options, why, instruction,
// preview, no memory, notice), always dark, 288 wide at the height its face needs. Every action
// goes through `view`, which reads and drives the coordinator. The controls it is built from
// (rows, buttons, citation rows, the instruction editor) are private to this file.
Rectangle {
    id: root
    required property FieldAssistPopoverViewModel view
    width: 288
    height: column.implicitHeight
    implicitHeight: column.implicitHeight
    color: DaxelTheme.material
    radius: 12
    clip: true
    focus: true
    // Escape cancels in every face, the instruction editor included.
    Keys.onEscapePressed: root.view.cancel()

    FontMetrics {
        id: bodyMetrics
        font: DaxelTheme.bodyFont
    }

    // One menu row: symbol, title, hover highlight; a disabled row neither acts nor lights up.
    component PopoverRow: Rectangle {
        id: row
        property string title
        property string glyph
        property bool isSecondary: false
        property bool isEnabled: true
        property bool isHovered: rowArea.containsMouse
        signal activated()
        objectName: "row:" + title
        Layout.fillWidth: true
        implicitHeight: 26
        radius: 6
        color: row.isHovered && row.isEnabled ? DaxelTheme.highlight : "transparent"
        opacity: row.isEnabled ? 1 : 0.45
        Accessible.role: Accessible.Button
        Accessible.name: row.title
        Accessible.onPressAction: if (row.isEnabled) row.activated()
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            Text {
                Layout.preferredWidth: 16
                horizontalAlignment: Text.AlignHCenter
                text: row.glyph
                font.pointSize: 12
                color: DaxelTheme.secondaryText
            }
            Text {
                Layout.fillWidth: true
                text: row.title
                font: DaxelTheme.bodyFont
                color: row.isSecondary ? DaxelTheme.secondaryText : DaxelTheme.primaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: row.isEnabled
            onClicked: row.activated()
        }
    }

    // The small capsule button of the action bars.
    component PopoverButton: Rectangle {
        id: button
        property string title
        property bool isProminent: false
        property bool isEnabled: true
        signal activated()
        objectName: "button:" + title
        implicitWidth: label.implicitWidth + 20
        implicitHeight: 22
        radius: 11
        color: button.isProminent ? Qt.rgba(1, 1, 1, 0.9) : DaxelTheme.controlFill
        opacity: button.isEnabled ? 1 : 0.45
        Accessible.role: Accessible.Button
        Accessible.name: button.title
        Accessible.onPressAction: if (button.isEnabled) button.activated()
        Text {
            id: label
            anchors.centerIn: parent
            text: button.title
            font.family: DaxelTheme.captionFont.family
            font.pointSize: DaxelTheme.captionFont.pointSize
            font.weight: DaxelTheme.captionFont.weight
            font.letterSpacing: 0.2
            color: button.isProminent ? Qt.rgba(0, 0, 0, 0.88) : DaxelTheme.primaryText
        }
        MouseArea {
            anchors.fill: parent
            enabled: button.isEnabled
            onClicked: button.activated()
        }
    }

    // One numbered piece of evidence; a click opens it.
    component CitationRow: Rectangle {
        id: citation
        property var line
        signal opened()
        objectName: "citation:" + line.number
        Layout.fillWidth: true
        implicitHeight: citationColumn.implicitHeight + 12
        radius: 6
        color: citationArea.containsMouse ? DaxelTheme.highlight : DaxelTheme.controlFill
        Accessible.role: Accessible.Button
        Accessible.name: citation.line.accessibleLabel
        Accessible.description: qsTr("Opens the evidence.")
        Accessible.onPressAction: citation.opened()
        ColumnLayout {
            id: citationColumn
            anchors.fill: parent
            anchors.margins: 6
            spacing: 2
            RowLayout {
                spacing: 4
                Text {
                    text: citation.line.number
                    font: DaxelTheme.monoFont
                    color: DaxelTheme.tertiaryText
                }
                Text {
                    text: citation.line.appName
                    font: DaxelTheme.captionFont
                    color: DaxelTheme.secondaryText
                }
                Text {
                    text: "· " + citation.line.time
                    font: DaxelTheme.captionFont
                    color: DaxelTheme.tertiaryText
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                Layout.fillWidth: true
                text: citation.line.excerpt
                font: DaxelTheme.captionFont
                color: DaxelTheme.primaryText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                visible: text.length > 0
            }
        }
        MouseArea {
            id: citationArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: citation.opened()
        }
    }

    // What to write, in the user's words; Return or Fill sends it.
    component InstructionEditor: ColumnLayout {
        id: editor
        property alias text: input.text
        spacing: 8
        function submit() { root.view.submitInstruction(input.text) }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.min(input.implicitHeight, input.lineHeight * 4) + 16
            radius: 7
            color: DaxelTheme.controlFill
            Flickable {
                id: scroller
                anchors.fill: parent
                anchors.margins: 8
                contentWidth: width
                contentHeight: input.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                TextEdit {
                    id: input
                    objectName: "instruction"
                    readonly property real lineHeight: bodyMetrics.lineSpacing
                    width: scroller.width
                    font: DaxelTheme.bodyFont
                    color: DaxelTheme.primaryText
                    selectionColor: DaxelTheme.highlight
                    wrapMode: TextEdit.Wrap
                    focus: true
                    Accessible.name: qsTr("Instruction for this field")
                    Keys.onReturnPressed: function(event) {
                        if (event.modifiers & Qt.ShiftModifier) event.accepted = false
                        else editor.submit()
                    }
                    Keys.onEnterPressed: editor.submit()
                    Keys.onEscapePressed: root.view.cancel()
                    onCursorRectangleChanged: {
                        if (cursorRectangle.y < scroller.contentY) scroller.contentY = cursorRectangle.y
                        else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                            scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
                    }
                    Text {
                        text: qsTr("What should it write?")
                        font: DaxelTheme.bodyFont
                        color: DaxelTheme.tertiaryText
                        visible: input.text.length === 0
                    }
                }
            }
        }
        RowLayout {
            Text {
                text: "↩ Fill · esc Cancel"
                font.family: DaxelTheme.captionFont.family
                font.pointSize: DaxelTheme.captionFont.pointSize
                font.letterSpacing: 0.2
                color: DaxelTheme.tertiaryText
            }
            Item { Layout.fillWidth: true }
            PopoverButton {
                title: qsTr("Fill")
                isProminent: true
                isEnabled: root.view.canSubmit(input.text)
                onActivated: editor.submit()
            }
        }
        Component.onCompleted: input.forceActiveFocus()
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: DaxelTheme.hairline
    }

    component Caption: Text {
        Layout.fillWidth: true
        font: DaxelTheme.captionFont
        color: DaxelTheme.secondaryText
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        id: column
        width: root.width
        spacing: 0

        // Header: the mark, the field's name and what kind of field it is.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 11
            Layout.bottomMargin: 8
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: root.view.subtitle.length > 0 ? root.view.title + ", " + root.view.subtitle : root.view.title
            CorvanelleMark {
                Layout.preferredWidth: 13
                Layout.preferredHeight: 13
                style: "idle"
                tint: DaxelTheme.secondaryText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: root.view.title
                    font: DaxelTheme.titleFont
                    color: DaxelTheme.primaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "subtitle"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: root.view.subtitle
                    font.family: DaxelTheme.captionFont.family
                    font.pointSize: DaxelTheme.captionFont.pointSize
                    font.letterSpacing: 0.2
                    color: DaxelTheme.tertiaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        // Options
        Divider { visible: root.view.mode === "options" }
        ColumnLayout {
            visible: root.view.mode === "options"
            Layout.fillWidth: true
            Layout.margins: 6
            spacing: 1
            Repeater {
                model: root.view.mode === "options" ? root.view.rows.filter(r => r.group === 1) : []
                delegate: PopoverRow {
                    required property var modelData
                    title: modelData.title
                    glyph: modelData.glyph
                    isSecondary: modelData.secondary
                    isEnabled: modelData.enabled
                    onActivated: root.view.performRow(modelData.action)
                }
            }
        }
        Divider { visible: root.view.mode === "options" }
        ColumnLayout {
            visible: root.view.mode === "options"
            Layout.fillWidth: true
            Layout.margins: 6
            spacing: 1
            Repeater {
                model: root.view.mode === "options" ? root.view.rows.filter(r => r.group === 2) : []
                delegate: PopoverRow {
                    required property var modelData
                    title: modelData.title
                    glyph: modelData.glyph
                    isSecondary: modelData.secondary
                    isEnabled: modelData.enabled
                    onActivated: root.view.performRow(modelData.action)
                }
            }
        }

        // Why
        ColumnLayout {
            visible: root.view.mode === "why"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            spacing: 8
            TextEdit {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(implicitHeight, bodyMetrics.lineSpacing * 3)
                visible: root.view.hasFill
                clip: true
                readOnly: true
                selectByMouse: true
                text: root.view.fillText
                font: DaxelTheme.bodyFont
                color: DaxelTheme.primaryText
                wrapMode: TextEdit.Wrap
            }
            Caption {
                visible: root.view.rationale.length > 0
                text: root.view.rationale
            }
            Text {
                visible: root.view.citations.length > 0
                text: qsTr("From your memory")
                font.family: DaxelTheme.captionFont.family
                font.pointSize: DaxelTheme.captionFont.pointSize
                font.letterSpacing: 0.2
                color: DaxelTheme.tertiaryText
            }
            Flickable {
                id: citationScroller
                objectName: "citations"
                visible: root.view.citations.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(citationList.implicitHeight, 220)
                contentHeight: citationList.implicitHeight
                contentWidth: width
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ColumnLayout {
                    id: citationList
                    width: citationScroller.width
                    spacing: 4
                    Repeater {
                        model: root.view.mode === "why" ? root.view.citations : []
                        delegate: CitationRow {
                            required property var modelData
                            required property int index
                            line: modelData
                            onOpened: root.view.openCitation(index)
                        }
                    }
                }
                // The visible scroll indicator.
                Rectangle {
                    visible: citationScroller.contentHeight > citationScroller.height
                    x: citationScroller.width - 3
                    y: citationScroller.contentY + citationScroller.visibleArea.yPosition * citationScroller.height
                    width: 3
                    height: citationScroller.visibleArea.heightRatio * citationScroller.height
                    radius: 1.5
                    color: DaxelTheme.tertiaryText
                }
            }
            Caption {
                visible: root.view.citations.length === 0
                text: qsTr("No memory was used for this value.")
            }
            Text {
                Layout.fillWidth: true
                visible: root.view.searchedFor.length > 0
                text: root.view.searchedFor
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    visible: root.view.modelID.length > 0
                    text: root.view.modelID
                    font: DaxelTheme.monoFont
                    color: DaxelTheme.tertiaryText
                }
                Item { Layout.fillWidth: true }
                PopoverButton {
                    title: qsTr("Done")
                    onActivated: root.view.closePopover()
                }
            }
        }

        // Instruction
        Loader {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            active: root.view.mode === "instruction"
            visible: active
            focus: active
            sourceComponent: InstructionEditor {}
        }

        // Preview
        ColumnLayout {
            visible: root.view.mode === "preview"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            spacing: 10
            Flickable {
                id: previewScroller
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(previewText.implicitHeight, 160)
                contentHeight: previewText.implicitHeight
                contentWidth: width
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                TextEdit {
                    id: previewText
                    width: previewScroller.width
                    readOnly: true
                    selectByMouse: true
                    text: root.view.fillText
                    font: DaxelTheme.bodyFont
                    color: DaxelTheme.primaryText
                    wrapMode: TextEdit.Wrap
                }
            }
            RowLayout {
                spacing: 8
                PopoverButton {
                    title: qsTr("Copy")
                    isProminent: true
                    onActivated: root.view.copyLastFill()
                }
                Item { Layout.fillWidth: true }
                PopoverButton {
                    title: qsTr("Dismiss")
                    onActivated: root.view.closePopover()
                }
            }
        }

        // No memory and notices
        ColumnLayout {
            visible: root.view.mode === "noMemory" || root.view.mode === "notice"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            spacing: 10
            Text {
                objectName: "message"
                Layout.fillWidth: true
                text: root.view.message
                font.family: DaxelTheme.bodyFont.family
                font.pointSize: DaxelTheme.bodyFont.pointSize
                font.weight: root.view.mode === "noMemory" ? Font.Medium : DaxelTheme.bodyFont.weight
                color: DaxelTheme.primaryText
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: root.view.hint.length > 0
                text: root.view.hint
                font.family: DaxelTheme.captionFont.family
                font.pointSize: DaxelTheme.captionFont.pointSize
                font.letterSpacing: 0.2
                color: DaxelTheme.secondaryText
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                PopoverButton {
                    visible: root.view.mode === "noMemory"
                    title: qsTr("Ask agent")
                    isProminent: true
                    onActivated: root.view.askAgent()
                }
                PopoverButton {
                    visible: root.view.mode === "noMemory"
                    title: qsTr("Add instruction")
                    onActivated: root.view.addInstruction()
                }
                PopoverButton {
                    visible: root.view.opensSettings
                    title: qsTr("Open Settings")
                    isProminent: true
                    onActivated: root.view.openSettings()
                }
                Item { Layout.fillWidth: true }
                PopoverButton {
                    title: qsTr("Dismiss")
                    onActivated: root.view.closePopover()
                }
            }
        }
    }

    // The hairline edge, over the content.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.color: DaxelTheme.hairline
        border.width: 1
    }
}
