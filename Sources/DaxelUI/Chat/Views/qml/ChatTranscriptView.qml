import QtQuick
import QtQuick.Window
import Daxel.Panel
import Daxel.Chat
import "qrc:/DaxelUI/Shared/qml"

// A chat's turns as one scrolling column that follows new content while the reader is at its end
// and offers "Jump to latest" once they have scrolled away and more arrived. The anchor lives in
// the chat; this view measures, reports, and scrolls on a new scroll token or when first shown.
Item {
    id: root
    // A ChatViewAdapter.
    property var chat
    readonly property bool compact: chat ? chat.isCompact : false
    readonly property alias flickable: flick
    property real viewportHeight: 0
    property real contentHeight: 0
    property real bottomY: 0
    property bool scrollPending: true
    property int lastScrollToken: 0
    Component.onCompleted: {
        lastScrollToken = chat ? chat.scrollToken : 0
        seed()
    }

    // A long conversation opens with its latest turns made, `batch` of them (more than a panel's
    // height), and the ones above are made a batch at a time as the reader comes near the top (a
    // screen reader moving up the list brings them into view, and so makes them too). Opening it
    // then costs the same, to the window and to a screen reader, whatever its length; the turns
    // not made yet take no room.
    readonly property int batch: 12
    property int madeFrom: 0
    readonly property int turnCount: chat && chat.turns ? chat.turns.count : 0
    property bool seeded: false
    // The content's height before a batch above was made, while the view is to keep its place.
    property real grownFrom: -1
    function seed() {
        if (turnCount === 0) { seeded = false; madeFrom = 0; return }
        if (seeded) { madeFrom = Math.min(madeFrom, Math.max(0, turnCount - batch)); return }
        madeFrom = Math.max(0, turnCount - batch)
        seeded = true
    }
    onTurnCountChanged: seed()
    onChatChanged: { seeded = false; seed() }
    function makeEarlier() {
        if (madeFrom <= 0 || grownFrom >= 0) return
        grownFrom = padded.height
        madeFrom = Math.max(0, madeFrom - batch)
    }
    // Near the top, or with room left over, the batch above is made.
    readonly property real nearTop: 120
    function fillUpwards() {
        if (madeFrom <= 0 || flick.movingToEnd) return
        if (flick.contentY < nearTop || padded.height < flick.height + nearTop) makeEarlier()
    }

    onViewportHeightChanged: report()
    // Pinned to the end, the view follows a change of height of its own too (a part of a long
    // reply made between frames), not only new content.
    onContentHeightChanged: {
        report()
        if (chat && chat.isPinned && !scrollPending) {
            scrollPending = true
            if (root.Window.window) root.Window.window.update()
        }
    }
    onBottomYChanged: report()

    function report() {
        if (viewportHeight <= 0 || !chat) return
        chat.reportViewport(bottomY - viewportHeight, contentHeight)
    }
    // The end marker's bottom edge meets the visible bottom, without animation.
    function scrollToEnd() {
        const end = column.y + endMarker.y + endMarker.height
        flick.contentY = Math.max(0, end - flick.height)
    }

    Connections {
        target: root.chat
        function onScrollTokenChanged() {
            if (root.chat.scrollToken === root.lastScrollToken) return
            root.lastScrollToken = root.chat.scrollToken
            root.scrollPending = true
            if (root.Window.window) root.Window.window.update()
        }
    }
    // Scrolls once the frame's layout has settled.
    Connections {
        target: root.Window.window
        function onAfterAnimating() {
            if (!root.scrollPending || !root.visible) return
            root.scrollToEnd()
            root.scrollPending = false
        }
    }

    Flickable {
        id: flick
        objectName: "transcriptFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: padded.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // While it is about to move to the end, the reply views in it make nothing where it is.
        readonly property bool movingToEnd: root.scrollPending && root.visible
        onHeightChanged: root.viewportHeight = height
        onContentYChanged: {
            root.bottomY = endMarker.mapToItem(flick, 0, endMarker.height).y
            if (root.madeFrom > 0) Qt.callLater(root.fillUpwards)
        }
        Component.onCompleted: root.viewportHeight = height

        Item {
            id: padded
            objectName: "transcriptColumn"
            readonly property real side: root.compact ? 16 : 24
            readonly property real vertical: root.compact ? 12 : 18
            width: root.compact ? flick.width : Math.min(760, flick.width)
            x: (flick.width - width) / 2
            height: column.height + 2 * vertical
            onHeightChanged: {
                // A batch made above the place being read moves it down by what it added.
                if (root.grownFrom >= 0) {
                    const grown = height - root.grownFrom
                    root.grownFrom = -1
                    if (grown > 0 && root.chat && !root.chat.isPinned) flick.contentY += grown
                }
                root.contentHeight = height
                root.bottomY = endMarker.mapToItem(flick, 0, endMarker.height).y
                if (root.madeFrom > 0) Qt.callLater(root.fillUpwards)
            }

            // To a screen reader the turns are a list, its items the messages, read as the
            // user moves into it.
            Column {
                id: column
                objectName: "transcriptList"
                Accessible.role: Accessible.List
                x: padded.side
                y: padded.vertical
                width: padded.width - 2 * padded.side
                spacing: root.compact ? 14 : 18
                Repeater {
                    model: root.chat ? root.chat.turns : null
                    delegate: ChatTurnView {
                        required row
                        required property int index
                        made: index >= root.madeFrom
                        objectName: "turn"
                        width: column.width
                        chat: root.chat
                    }
                }
                Item { id: endMarker; objectName: "chatBottom"; width: 1; height: 1 }
            }
        }
    }
    // The scroll indicator: a thin bar along the trailing edge while the content overflows.
    Rectangle {
        objectName: "scrollIndicator"
        visible: flick.contentHeight > flick.height
        anchors.right: flick.right
        anchors.rightMargin: 2
        width: 3
        radius: 1.5
        color: Qt.rgba(1, 1, 1, 0.25)
        y: flick.visibleArea.yPosition * flick.height
        height: flick.visibleArea.heightRatio * flick.height
    }

    Rectangle {
        id: jump
        objectName: "jumpToLatest"
        readonly property bool shown: root.chat ? (!root.chat.isPinned && root.chat.hasUnseenContent) : false
        visible: opacity > 0
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: DaxelMotion.reducedDuration } }
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        width: jumpRow.implicitWidth + 20
        height: jumpRow.implicitHeight + 10
        radius: height / 2
        color: DaxelTheme.material
        border.width: 1
        border.color: DaxelTheme.hairline
        Row {
            id: jumpRow
            anchors.centerIn: parent
            spacing: 4
            Symbol { name: "arrow.down"; size: 10; color: DaxelTheme.primaryText; anchors.verticalCenter: parent.verticalCenter }
            Text { text: "Jump to latest"; font: DaxelTheme.captionFont; color: DaxelTheme.primaryText }
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Jump to latest"
        Accessible.onPressAction: if (root.chat) root.chat.jumpToLatest()
        FocusRing { onActivated: if (root.chat) root.chat.jumpToLatest() }
        MouseArea { anchors.fill: parent; enabled: jump.shown; onClicked: root.chat.jumpToLatest() }
    }

    // What the chat speaks, to screen readers: a notification whose name is the line (a finished
    // step, the answer in plain text, or why the turn failed), shown afresh for each, which they
    // read out as it appears. Only the view in the window the user is in shows it, so a line
    // shown in several is heard once; with no view on screen the application announces it.
    ChatAnnouncementGate { id: gate; view: root }
    Item {
        id: outcome
        objectName: "answerAnnouncement"
        property string spoken: ""
        width: 1
        height: 1
        opacity: 0.01
        visible: false
        Accessible.role: Accessible.Notification
        Accessible.name: spoken
        Connections {
            target: root.chat
            function onLineSpoken() {
                outcome.visible = false
                if (!gate.speaks()) return
                outcome.spoken = root.chat.spokenLine
                outcome.visible = outcome.spoken.length > 0
            }
        }
    }
}
