import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"
import "qrc:/DaxelUI/MainWindow/qml"

// The open panel's header: the status strip, the Chat and Files tab buttons while the drop engine
// has a store, and the window button while the router lives.
Item {
    id: header
    objectName: "panelHeader"
    required property var pill

    component PanelTabButton: Item {
        id: tab
        required property string title
        required property string symbol
        required property string value
        readonly property bool selected: daxel.panelTab === value
        objectName: "tab-" + value
        width: label.width + 16
        height: label.height + 6
        Rectangle {
            objectName: "capsule"
            anchors.fill: parent
            radius: height / 2
            color: tab.selected ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
        }
        Row {
            id: label
            x: 8; y: 3
            spacing: 4
            Symbol {
                name: tab.symbol
                size: 9
                weight: Font.DemiBold
                color: tab.selected ? DaxelTheme.primaryText : DaxelTheme.tertiaryText
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: wording.forDisplay(tab.title)
                font: DaxelTheme.captionFont
                color: tab.selected ? DaxelTheme.primaryText : DaxelTheme.tertiaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: daxel.panelTab = tab.value
        }
        Accessible.role: Accessible.PageTab
        Accessible.name: tab.title
        Accessible.selected: tab.selected
        Accessible.onPressAction: daxel.panelTab = tab.value
        FocusRing { onActivated: daxel.panelTab = tab.value }
    }

    Row {
        id: trailing
        objectName: "trailing"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Row {
            objectName: "tabs"
            visible: daxel.showsTabs
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            PanelTabButton { title: "Chat"; symbol: "bubble.left"; value: "chat" }
            PanelTabButton { title: "Files"; symbol: "folder"; value: "files" }
        }
        Loader {
            objectName: "windowButtonSlot"
            active: daxel.hasRouter
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: WindowMenuButton {}
        }
    }

    // The status strip takes the free width before the trailing controls.
    Item {
        id: strip
        objectName: "statusStrip"
        x: 16
        width: Math.max(0, (trailing.width > 0 ? trailing.x - 8 : header.width - 16) - x)
        height: header.height
        readonly property real housingSpace: daxel.hasHousing ? daxel.anchorWidth + 12 : 0
        Accessible.role: Accessible.StaticText
        Accessible.name: daxel.hasCoverageNote ? daxel.coverageTitle
                                              : (daxel.notice !== "" ? daxel.notice : daxel.captureTitle)

        Row {
            id: inner
            objectName: "stripText"
            spacing: 6
            anchors.verticalCenter: parent.verticalCenter
            readonly property real room: Math.max(0, (strip.width - strip.housingSpace) / (daxel.hasHousing ? 2 : 1))
            Symbol {
                objectName: "coverageSymbol"
                visible: daxel.hasCoverageNote
                name: "eye.slash"
                size: 9
                weight: Font.DemiBold
                color: DaxelTheme.warning
                anchors.verticalCenter: parent.verticalCenter
            }
            ActivityDot {
                objectName: "stripDot"
                visible: !daxel.hasCoverageNote && daxel.pipelineBusy
                color: DaxelTheme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            CaptureGlyph {
                objectName: "stripGlyph"
                visible: !daxel.hasCoverageNote && !daxel.pipelineBusy
                pill: header.pill
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: title
                objectName: "stripTitle"
                text: daxel.hasCoverageNote ? daxel.coverageTitle : (daxel.notice !== "" ? daxel.notice : daxel.captureTitle)
                font.family: DaxelTheme.captionFont.family
                font.pointSize: DaxelTheme.captionFont.pointSize
                font.weight: DaxelTheme.captionFont.weight
                font.letterSpacing: 0.2
                color: DaxelTheme.tertiaryText
                elide: daxel.hasCoverageNote ? Text.ElideMiddle : Text.ElideRight
                width: Math.min(implicitWidth, Math.max(0, inner.room - 16))
                anchors.verticalCenter: parent.verticalCenter
                HoverHandler { id: titleHover }
                ToolTipText {
                    visible: daxel.hasCoverageNote && titleHover.hovered
                    text: daxel.coverageDetail
                }
            }
        }
    }

    component ToolTipText: Rectangle {
        property alias text: tipText.text
        y: parent.height + 4
        width: tipText.implicitWidth + 12
        height: tipText.implicitHeight + 6
        radius: 4
        color: "#2a2d33"
        z: 10
        Text {
            id: tipText
            x: 6; y: 3
            font: DaxelTheme.captionFont
            color: DaxelTheme.secondaryText
        }
    }
}
