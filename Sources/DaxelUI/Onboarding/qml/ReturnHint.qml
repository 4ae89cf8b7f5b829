import QtQuick

// "Press", the Return key cap, then the hint's own words.
Row {
    id: hint
    property string text
    spacing: 8

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Press"
        font.pixelSize: 14
        color: Qt.rgba(1, 1, 1, 0.55)
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: cap.implicitWidth + 20
        height: cap.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.14)
        Text {
            id: cap
            anchors.centerIn: parent
            text: "\u23CE Return"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.55)
        }
    }
    Text {
        objectName: "hintText"
        anchors.verticalCenter: parent.verticalCenter
        text: hint.text
        font.pixelSize: 14
        color: Qt.rgba(1, 1, 1, 0.55)
    }
}
