import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// The Writing section: the tab control (only with a voice store) over the Your Voice page or
// the style-profiles page.
Item {
    id: section
    objectName: "writingSection"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        TabBar {
            id: tabs
            objectName: "writingTabs"
            visible: section.state.hasTabs === true
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 280
            Layout.maximumWidth: 280
            Layout.topMargin: visible ? 12 : 0
            Layout.bottomMargin: visible ? 4 : 0
            Layout.preferredHeight: visible ? implicitHeight : 0
            currentIndex: section.state.tab === "voice" ? 0 : 1
            TabButton {
                objectName: "writingTab_voice"
                implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
                text: wording.forDisplay("Your voice")
                onClicked: section.model.pickTab("voice")
            }
            TabButton {
                objectName: "writingTab_profiles"
                implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
                text: wording.forDisplay("Style profiles")
                onClicked: section.model.pickTab("profiles")
            }
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: section.state.showsVoice ? voicePage : profilesPage
        }
    }
    Component {
        id: voicePage
        YourVoiceView { model: section.model; page: section.state.voice || ({}) }
    }
    Component {
        id: profilesPage
        StyleProfilesPage { model: section.model; page: section.state.profiles || ({}) }
    }
}
