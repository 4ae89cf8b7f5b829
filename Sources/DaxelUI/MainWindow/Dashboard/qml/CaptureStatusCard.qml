import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// Whether capture runs, with its detail, when the figures were read, a refresh button (off
// while loading) and the capture toggle.
CardSurface {
    id: card
    property QtObject model: null
    property var capture: ({})
    property bool isLoading: false
    RowLayout {
        width: parent.width
        spacing: 12
        Text {
            Layout.preferredWidth: 28
            horizontalAlignment: Text.AlignHCenter
            text: Symbols.glyph(card.capture.symbol || "")
            font.pixelSize: 18
            font.weight: Font.Medium
            color: card.capture.isCapturing ? MainWindowStyle.accent : MainWindowStyle.error
            Accessible.ignored: true
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "captureTitle"
                text: card.capture.title || ""
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: MainWindowStyle.primary
            }
            Text {
                objectName: "captureDetail"
                width: parent.width
                // An empty line when there is no detail.
                text: card.capture.detail || " "
                font: MainWindowStyle.secondary
                color: MainWindowStyle.secondaryText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "captureUpdated"
            visible: (card.capture.updated || "") !== ""
            text: card.capture.updated || ""
            font: MainWindowStyle.secondary
            color: MainWindowStyle.tertiaryText
        }
        ToolButton {
            objectName: "dashboardRefresh"
            enabled: !card.isLoading
            text: Symbols.glyph("arrow.clockwise")
            font: MainWindowStyle.body
            flat: true
            ToolTip.visible: hovered
            ToolTip.text: "Refresh the Dashboard"
            Accessible.name: "Refresh"
            onClicked: card.model.refresh()
        }
        Button {
            objectName: "captureToggle"
            text: card.capture.toggleTitle || ""
            onClicked: card.model.toggleCapture()
        }
    }
}
