import QtQuick
import Daxel.Panel
import "qrc:/DaxelUI/Shared/qml"
import Daxel.Chat

// The suggested next questions as outlined chips that wrap onto further lines; a click asks it.
Item {
    id: root
    property var suggestions: []
    signal picked(string suggestion)
    implicitHeight: flow.implicitHeight + 2
    height: implicitHeight

    ChipFlow {
        id: flow
        y: 2
        width: root.width
        spacing: 6
        lineSpacing: 6
        Repeater {
            model: root.suggestions
            delegate: Rectangle {
                required property var modelData
                objectName: "followUpChip"
                implicitWidth: label.implicitWidth + 20
                implicitHeight: label.implicitHeight + 10
                radius: height / 2
                color: "transparent"
                border.width: 1
                border.color: DaxelTheme.hairline
                Text {
                    id: label
                    x: 10
                    y: 5
                    width: parent.width - 20
                    text: modelData
                    font: DaxelTheme.captionFont
                    color: DaxelTheme.primaryText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                Accessible.description: "Asks this next"
                Accessible.onPressAction: root.picked(modelData)
                FocusRing { onActivated: root.picked(modelData) }
                MouseArea { anchors.fill: parent; onClicked: root.picked(modelData) }
            }
        }
    }
}
