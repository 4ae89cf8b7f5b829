import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Who is signed in (with a menu to sign out) and what capture is doing (with one button to
// change it), under a divider.
ColumnLayout {
    id: footer
    spacing: 0

    Rectangle { Layout.fillWidth: true; height: 1; color: MainWindowStyle.separator }

    RowLayout {
        id: accountRow
        objectName: "accountRow"
        visible: bridge.hasAccount
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 10
        Layout.bottomMargin: 2
        spacing: 8
        Rectangle {
            width: 22; height: 22; radius: 11
            color: Qt.rgba(MainWindowStyle.accent.r, MainWindowStyle.accent.g, MainWindowStyle.accent.b, 0.2)
            Text {
                anchors.centerIn: parent
                text: bridge.account.initial
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: MainWindowStyle.primary
            }
        }
        Column {
            spacing: 1
            Layout.fillWidth: true
            Text {
                objectName: "accountName"
                text: bridge.account.name
                font.pixelSize: 12
                font.weight: Font.Medium
                color: MainWindowStyle.primary
                elide: Text.ElideRight
                width: parent.width
            }
            Text {
                visible: bridge.account.email !== ""
                text: bridge.account.email
                font.pixelSize: 10
                color: MainWindowStyle.secondaryText
                elide: Text.ElideRight
                width: parent.width
            }
        }
        ToolButton {
            text: "…"
            ToolTip.visible: hovered
            ToolTip.text: "Account"
            onClicked: accountMenu.open()
            Menu {
                id: accountMenu
                MenuItem { text: "Sign out"; onTriggered: bridge.signOut() }
            }
        }
        Accessible.name: bridge.account.label
    }

    // The state on its own lines beside the mark and the button under it, so neither is cut in
    // the narrowest sidebar.
    RowLayout {
        objectName: "captureRow"
        Layout.fillWidth: true
        Layout.margins: 10
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        spacing: 8
        CorvanelleMark { size: 14; tint: MainWindowStyle.secondaryText; Layout.alignment: Qt.AlignTop; Layout.topMargin: 1 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "captureTitle"
                Layout.fillWidth: true
                text: bridge.captureTitle
                font.pixelSize: 11
                font.weight: Font.Medium
                color: MainWindowStyle.primary
                wrapMode: Text.Wrap
            }
            Button {
                id: captureToggle
                objectName: "captureToggle"
                // The column's width, its words wrapping only where they are longer.
                Layout.fillWidth: true
                flat: true
                text: bridge.captureToggleTitle
                font.pixelSize: 11
                contentItem: Text {
                    text: captureToggle.text
                    font: captureToggle.font
                    color: captureToggle.palette.buttonText
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                }
                ToolTip.visible: hovered
                ToolTip.text: bridge.captureToggleTitle
                onClicked: bridge.toggleCapture()
            }
        }
        Accessible.name: "Capture status"
    }
}
