import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/DaxelUI/MainWindow/qml"

// The style profiles: the audiences on the left, the selected profile's detail on the right and
// the status banner along the bottom.
Item {
    id: profiles
    objectName: "styleProfiles"
    property QtObject model: null
    property var page: ({})
    readonly property var audiences: page.audiences || []

    RowLayout {
        anchors.fill: parent
        anchors.bottomMargin: banner.height
        spacing: 0
        Item {
            Layout.fillHeight: true
            Layout.preferredWidth: 230
            Layout.minimumWidth: 200
            Layout.maximumWidth: 320
            ListView {
                id: list
                objectName: "audienceList"
                anchors.fill: parent
                clip: true
                model: profiles.audiences
                header: Text {
                    text: wording.forDisplay("Audiences")
                    font: MainWindowStyle.cardTitle
                    color: MainWindowStyle.secondaryText
                    leftPadding: 12
                    topPadding: 10
                    bottomPadding: 6
                }
                delegate: ItemDelegate {
                    objectName: "audience_" + modelData.audience
                    width: list.width
                    highlighted: modelData.selected
                    onClicked: profiles.model.selectAudience(modelData.audience)
                    contentItem: RowLayout {
                        spacing: 8
                        WritingGlyph { name: modelData.symbol; color: MainWindowStyle.secondaryText; font: MainWindowStyle.body }
                        Text {
                            Layout.fillWidth: true
                            text: modelData.title
                            textFormat: Text.PlainText
                            font: MainWindowStyle.body
                            color: MainWindowStyle.primary
                            elide: Text.ElideRight
                        }
                    }
                    Accessible.name: modelData.title
                }
            }
            WritingEmptyState {
                objectName: "noWritingStyle"
                anchors.centerIn: parent
                width: parent.width - 24
                visible: profiles.page.showNoStyle === true
                title: wording.forDisplay("No writing style yet")
                description: wording.forDisplay("Daxel learns how you write from drafts you approve.")
            }
        }
        Rectangle { Layout.fillHeight: true; width: 1; color: MainWindowStyle.separator }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 320
            Loader {
                anchors.fill: parent
                active: profiles.page.hasDetail === true
                sourceComponent: StyleProfileDetail { model: profiles.model; detail: profiles.page.detail || ({}) }
            }
            WritingEmptyState {
                objectName: "selectAnAudience"
                anchors.centerIn: parent
                width: parent.width - 24
                visible: profiles.page.hasDetail !== true
                title: wording.forDisplay("Select an audience")
                description: wording.forDisplay("Each audience has its own versioned style.")
            }
        }
    }
    StatusBanner {
        id: banner
        objectName: "profilesBanner"
        anchors.bottom: parent.bottom
        message: profiles.page.message || ""
        error: profiles.page.error || ""
        onDismiss: profiles.model.dismissProfilesMessage()
    }
}
