import QtQuick
import Daxel.Panel
import Daxel.Chat
import "qrc:/DaxelUI/Shared/qml"

// One turn: a question as a bubble against the trailing edge, or an answer as a column of its
// segments, the thinking line, the notice and state lines, the action row and the follow-up chips.
Item {
    id: root
    // A ChatViewAdapter and the turn's row (see ChatViews::turnRow).
    property var chat
    property var row: ({})
    readonly property bool hovering: hover.hovered
    readonly property bool reduceMotion: DaxelMotion.reduceMotion
    // Only the part the turn is made of exists (a question's bubble or an answer's column): the
    // other is never made, so it costs nothing and sends a screen reader nothing.
    readonly property bool isUser: row.isUser === true
    // A turn of a long conversation far above what is read is not made yet: it takes no room
    // and holds nothing (see the transcript).
    property bool made: true
    visible: made
    implicitHeight: part.item ? part.item.implicitHeight : 0
    height: implicitHeight

    HoverHandler { id: hover }

    // The rise into place when the turn appears: a fade, with 6 points of travel unless motion is reduced.
    opacity: 0
    transform: Translate { id: rise; y: root.reduceMotion ? 0 : 6 }
    Component.onCompleted: if (made) appear.start()
    onMadeChanged: if (made) appear.start()
    ParallelAnimation {
        id: appear
        NumberAnimation { target: root; property: "opacity"; to: 1; duration: DaxelMotion.reducedDuration; easing.type: Easing.InOutQuad }
        NumberAnimation { target: rise; property: "y"; to: 0; duration: DaxelMotion.reducedDuration; easing.type: Easing.InOutQuad }
    }

    Component {
    id: userPart
    Item {
        id: userBubble
        objectName: "userBubble"
        width: root.width
        implicitHeight: bubble.height
        // The "Edit" action exists on every bubble; the chat refuses it unless editing is allowed.
        // To a screen reader each message is an item of the transcript's list.
        AccessibleActions {
            objectName: "bubbleAccessible"
            anchors.fill: parent
            role: Accessible.ListItem
            name: root.row.accessibleName || ""
            actions: ["Edit"]
            onActivated: root.chat.beginEditingLast()
            onTriggered: root.chat.beginEditingLast()
            FocusRing { onActivated: root.chat.beginEditingLast() }
        }

        Rectangle {
            id: bubble
            objectName: "bubble"
            readonly property real maximumWidth: root.width - 48 - (editButton.visible ? editButton.width + 6 : 0)
            anchors.right: parent.right
            width: Math.min(maximumWidth, bubbleColumn.implicitWidth + 24)
            height: bubbleColumn.height + 16
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.11)
            // The question in the bounded pieces its row gives (only a question: an answer's
            // text, however long, is the reply view's), and under a question too long to show
            // whole, the line that says how much is left out.
            Column {
                id: bubbleColumn
                x: 12
                y: 8
                Repeater {
                    model: root.row.pieces || []
                    delegate: TextEdit {
                        required property string modelData
                        objectName: "bubbleText"
                        width: Math.min(implicitWidth, bubble.maximumWidth - 24)
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: modelData
                        font: DaxelTheme.bodyFont
                        color: DaxelTheme.primaryText
                        opacity: root.row.pending ? 0.7 : 1
                        Accessible.ignored: true
                    }
                }
                Text {
                    objectName: "questionCutNote"
                    visible: (root.row.cutNote || "").length > 0
                    width: Math.min(implicitWidth, bubble.maximumWidth - 24)
                    topPadding: 6
                    text: root.row.cutNote || ""
                    wrapMode: Text.Wrap
                    font: DaxelTheme.captionFont
                    color: DaxelTheme.tertiaryText
                    Accessible.ignored: true
                }
            }
        }
        Symbol {
            id: editButton
            objectName: "editButton"
            visible: root.chat && root.chat.showsEditButton(root.hovering, root.row.isLast === true, root.row.isLastUserTurn === true, root.chat.canEditLast)
            anchors.right: bubble.left
            anchors.rightMargin: 6
            anchors.bottom: bubble.bottom
            name: "pencil"
            size: 10
            weight: Font.Medium
            color: DaxelTheme.tertiaryText
            // Out of what a screen reader walks while it is not shown; the bubble's "Edit" is there.
            Accessible.ignored: !visible
            Accessible.role: Accessible.Button
            Accessible.name: "Edit your last message"
            Accessible.description: "Edit (\u2191 in an empty message field)"
            Accessible.onPressAction: root.chat.beginEditingLast()
            FocusRing { onActivated: root.chat.beginEditingLast() }
            MouseArea { anchors.fill: parent; anchors.margins: -3; onClicked: root.chat.beginEditingLast() }
        }
    }
    }

    Loader {
        id: part
        width: root.width
        active: root.made
        sourceComponent: root.isUser ? userPart : assistantPart
    }

    // The answer to a screen reader as one item of the transcript's list whose named action
    // copies it, as the action row's Copy does, holding its segments, which keep their own
    // names; before them in the Tab order, so the keyboard reaches the answer, then its steps,
    // Copy and Regenerate.
    Component {
    id: assistantPart
    AccessibleActions {
        objectName: "answerAccessible"
        width: root.width
        implicitHeight: assistantColumn.implicitHeight
        height: implicitHeight
        role: Accessible.ListItem
        // The list's item holds the answer's own elements (its steps, links, Copy, Regenerate).
        container: true
        name: (root.row.segments || []).map(function(s) { return s.accessibleName || "" })
                                        .filter(function(n) { return n.length > 0 }).join(" ")
        actions: root.row.actionCopy === true ? ["Copy"] : []
        onActivated: if (root.row.actionCopy === true) root.chat.copyTurn(root.row.id)
        onTriggered: root.chat.copyTurn(root.row.id)
        FocusRing { onActivated: if (root.row.actionCopy === true) root.chat.copyTurn(root.row.id) }

    Column {
        id: assistantColumn
        objectName: "assistantColumn"
        width: root.width
        spacing: 8

        ChatRows {
            id: segments
            rows: root.row.segments || []
        }
        Repeater {
            model: segments
            delegate: Loader {
                id: segmentLoader
                required property var row
                required property int index
                width: assistantColumn.width
                sourceComponent: row.kind === "tools" ? toolsSegment : row.kind === "draft" ? draftSegment : textSegment
            }
        }
        ThinkingIndicator { visible: root.row.thinking === true }
        NoticeLine {
            objectName: "turnNotice"
            visible: root.row.hasNotice === true
            width: root.width
            message: root.row.noticeMessage || ""
            isProblem: root.row.noticeProblem === true
            link: root.row.noticeLink || ""
            onOpenSettings: root.chat.openSettings(root.row.noticeTab)
        }
        // What the answer fell back to: the matching memories, each opening where it came from.
        Column {
            objectName: "fallbackMatches"
            visible: root.row.showsMatches === true
            width: root.width
            spacing: 4
            Text {
                objectName: "noFallbackMatches"
                visible: (root.row.noMatchesText || "").length > 0
                width: root.width
                wrapMode: Text.Wrap
                text: root.row.noMatchesText || ""
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
            }
            Repeater {
                model: root.row.matches || []
                delegate: Rectangle {
                    id: matchRow
                    objectName: "fallbackMatch"
                    required property var modelData
                    width: root.width
                    height: matchColumn.implicitHeight + 12
                    radius: 8
                    color: matchArea.containsMouse ? DaxelTheme.controlFill : "transparent"
                    border.width: 1
                    border.color: DaxelTheme.controlFill
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.accessibleName
                    Accessible.onPressAction: root.chat.openMatch(modelData.memoryID, modelData.sourceID)
                    FocusRing { onActivated: root.chat.openMatch(matchRow.modelData.memoryID, matchRow.modelData.sourceID) }
                    Column {
                        id: matchColumn
                        x: 8
                        y: 6
                        width: parent.width - 16
                        spacing: 2
                        Text {
                            objectName: "fallbackMatchExcerpt"
                            width: parent.width
                            text: matchRow.modelData.excerpt
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            font: DaxelTheme.captionFont
                            color: DaxelTheme.primaryText
                        }
                        Text {
                            objectName: "fallbackMatchSource"
                            width: parent.width
                            text: matchRow.modelData.app + " \u00B7 " + matchRow.modelData.time
                            elide: Text.ElideRight
                            font: DaxelTheme.captionFont
                            color: DaxelTheme.tertiaryText
                        }
                    }
                    MouseArea {
                        id: matchArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.chat.openMatch(matchRow.modelData.memoryID, matchRow.modelData.sourceID)
                    }
                }
            }
        }
        Text {
            objectName: "stoppedLine"
            visible: root.row.stateKind === "stopped"
            width: root.width
            wrapMode: Text.Wrap
            text: root.row.stateText || ""
            font: DaxelTheme.captionFont
            color: DaxelTheme.tertiaryText
        }
        Row {
            objectName: "retryLine"
            visible: root.row.stateKind === "retry"
            width: root.width
            spacing: 8
            Row {
                spacing: 4
                width: Math.min(implicitWidth, root.width - (retryLink.visible ? retryLink.width + 8 : 0))
                Symbol { id: retryMark; name: root.row.stateSymbol || ""; size: 11; color: DaxelTheme.warning; y: retryText.baselineOffset - baselineOffset }
                Text {
                    id: retryText
                    objectName: "retryText"
                    width: Math.min(implicitWidth, root.width - retryMark.width - 4 - (retryLink.visible ? retryLink.width + 8 : 0))
                    text: root.row.stateText || ""
                    wrapMode: Text.Wrap
                    font: DaxelTheme.captionFont
                    color: DaxelTheme.warning
                }
            }
            Text {
                id: retryLink
                objectName: "retryLink"
                visible: root.row.stateRetry === true
                text: "Retry"
                font: DaxelTheme.captionFont
                color: DaxelTheme.accent
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.onPressAction: root.chat.regenerate()
                FocusRing { onActivated: root.chat.regenerate() }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.chat.regenerate() }
            }
        }
        Row {
            id: actionRow
            objectName: "actionRow"
            readonly property bool shown: root.hovering || root.row.isLast === true || copyButton.activeFocus || regenerateButton.activeFocus
            visible: root.row.actionPresent === true
            opacity: shown ? 1 : 0
            spacing: 4
            height: Math.max(24, modelLabel.implicitHeight)
            IconButton {
                id: copyButton
                objectName: "copyTurnButton"
                visible: root.row.actionCopy === true
                symbol: "doc.on.doc"
                label: "Copy"
                reachable: actionRow.shown
                onPressed: root.chat.copyTurn(root.row.id)
            }
            IconButton {
                id: regenerateButton
                objectName: "regenerateButton"
                visible: root.row.actionRegenerate === true
                symbol: "arrow.clockwise"
                label: "Regenerate"
                reachable: actionRow.shown
                onPressed: root.chat.regenerate()
            }
            Text {
                id: modelLabel
                objectName: "modelLabel"
                visible: (root.row.modelLabel || "").length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.row.modelLabel || ""
                font: DaxelTheme.captionFont
                color: DaxelTheme.tertiaryText
                Accessible.ignored: !actionRow.shown
                Accessible.description: root.row.usageHelp || ""
                HoverHandler { id: modelHover }
                Tip { shown: modelHover.hovered && (root.row.usageHelp || "").length > 0; text: root.row.usageHelp || "" }
            }
        }
        FollowUpChips {
            objectName: "followUps"
            visible: (root.row.followUps || []).length > 0
            width: root.width
            suggestions: root.row.followUps || []
            onPicked: (s) => root.chat.sendText(s)
        }
    }
    }
    }

    Component {
        id: textSegment
        ChatMarkdownView {
            id: reply
            objectName: "replyText"
            readonly property var segment: parent ? parent.row : ({})
            markdown: replyModel
            ChatMarkdownModel {
                id: replyModel
                text: reply.segment.text || ""
                omittedBytes: reply.segment.omittedBytes || 0
                arriving: reply.segment.arriving === true
                citationCount: 0
                onOpenRequested: (url) => root.chat.openURL(url)
                onCopyRequested: (code) => root.chat.copyCode(code)
            }
        }
    }
    Component {
        id: toolsSegment
        ToolStepsView {
            objectName: "toolSteps"
            segment: parent ? parent.row : ({})
        }
    }
    Component {
        id: draftSegment
        DraftCardView {
            objectName: "draftCard"
            chat: root.chat
            turnID: root.row.id || ""
            segmentIndex: parent ? parent.index : 0
            draft: parent ? parent.row : ({})
        }
    }

    component IconButton: Symbol {
        id: iconButton
        property string symbol: ""
        property string label: ""
        property bool reachable: true
        signal pressed()
        name: symbol
        size: 10
        weight: Font.Medium
        color: DaxelTheme.tertiaryText
        // A target a pointer and a screen reader find: at least 24 px each way, the glyph centred.
        width: Math.max(implicitWidth, 24)
        height: Math.max(implicitHeight, 24)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        Accessible.ignored: !reachable
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: iconButton.pressed()
        FocusRing { onActivated: iconButton.pressed() }
        HoverHandler { id: iconHover }
        MouseArea { anchors.fill: parent; onClicked: iconButton.pressed() }
        Tip { shown: iconHover.hovered; text: iconButton.label }
    }
    component Tip: Rectangle {
        property bool shown: false
        property string text: ""
        visible: shown
        anchors.top: parent.bottom
        anchors.topMargin: 4
        width: tipText.implicitWidth + 10
        height: tipText.implicitHeight + 6
        radius: 4
        z: 10
        color: Qt.rgba(0, 0, 0, 0.85)
        Text { id: tipText; anchors.centerIn: parent; text: parent.text; font: DaxelTheme.captionFont; color: DaxelTheme.primaryText }
    }
}
