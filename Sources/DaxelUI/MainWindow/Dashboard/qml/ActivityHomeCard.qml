import QtQuick
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"
import "DashboardSymbols.js" as Symbols

// Today's activity: four figures, the hour strip and the busiest apps of the day.
CardSurface {
    id: card
    property var activity: ({})
    Column {
        width: parent.width
        spacing: 12
        CardHeader { title: "Activity"; symbol: Symbols.glyph("waveform.path.ecg") }
        Rectangle {
            width: parent.width
            height: figures.implicitHeight + 16
            radius: 8
            color: Qt.rgba(MainWindowStyle.primary.r, MainWindowStyle.primary.g, MainWindowStyle.primary.b, 0.08)
            RowLayout {
                id: figures
                anchors.fill: parent
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                spacing: 0
                Repeater {
                    model: card.activity.figures || []
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 0
                        Rectangle {
                            visible: index > 0
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: 36
                            color: MainWindowStyle.separator
                        }
                        Column {
                            objectName: "activityFigure_" + index
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.value
                                font.pixelSize: MainWindowStyle.metric.pixelSize
                                font.weight: MainWindowStyle.metric.weight
                                font.letterSpacing: -0.4
                                color: MainWindowStyle.primary
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.label
                                font: MainWindowStyle.secondary
                                color: MainWindowStyle.secondaryText
                            }
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.value + " " + modelData.label
                        }
                    }
                }
            }
        }
        HourStrip {
            objectName: "hourStrip"
            bars: card.activity.bars || []
            title: card.activity.caption || ""
        }
        Column {
            objectName: "activityApps"
            visible: (card.activity.apps || []).length > 0
            width: parent.width
            spacing: 6
            Repeater {
                model: card.activity.apps || []
                RowLayout {
                    width: parent.width
                    spacing: 8
                    Text {
                        Layout.preferredWidth: 12
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData.rank
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.tertiaryText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.name
                        textFormat: Text.PlainText
                        font: MainWindowStyle.body
                        color: MainWindowStyle.primary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        text: modelData.count
                        font: MainWindowStyle.secondary
                        color: MainWindowStyle.secondaryText
                    }
                }
            }
        }
    }
}
