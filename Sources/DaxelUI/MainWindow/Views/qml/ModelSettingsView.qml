import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The Models pane: the cloud warning, the providers with the ways to add one, the editor of the
// selected provider, the embedding choice and the way to the data-flow log. It keeps nothing;
// every value comes from the section's model.
ScrollView {
    id: pane
    objectName: "modelSettingsView"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})
    contentWidth: availableWidth

    component Footer: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font: MainWindowStyle.secondary
        color: MainWindowStyle.secondaryText
    }

    ColumnLayout {
        width: pane.availableWidth
        spacing: 12

        CardSurface {
            objectName: "cloudWarning"
            visible: (pane.state.cloudWarning || "") !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 16
            RowLayout {
                width: parent.width
                spacing: 8
                Text { text: "⚠"; color: MainWindowStyle.error; font: MainWindowStyle.body; Accessible.ignored: true }
                Text {
                    Layout.fillWidth: true
                    text: pane.state.cloudWarning || ""
                    wrapMode: Text.Wrap
                    font: MainWindowStyle.body
                    color: MainWindowStyle.primary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Button {
                    text: wording.forDisplay("Open Privacy")
                    font: MainWindowStyle.body
                    onClicked: pane.model.openPrivacy()
                }
            }
        }

        CardSurface {
            objectName: "providersCard"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 16
            ColumnLayout {
                width: parent.width
                spacing: 8
                CardHeader { title: wording.forDisplay("Providers") }
                Repeater {
                    model: pane.state.providers || []
                    delegate: ProviderRow {
                        required property var modelData
                        Layout.fillWidth: true
                        provider: modelData
                        model: pane.model
                    }
                }
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "addAnthropic"
                        visible: pane.state.canAddAnthropic === true
                        text: wording.forDisplay("Add Anthropic")
                        font: MainWindowStyle.body
                        onClicked: pane.model.addAnthropic()
                    }
                    Button {
                        id: addCompatible
                        objectName: "addOpenAICompatible"
                        text: wording.forDisplay("Add OpenAI-Compatible")
                        font: MainWindowStyle.body
                        onClicked: presetMenu.open()
                        Menu {
                            id: presetMenu
                            Instantiator {
                                model: pane.state.presets || []
                                delegate: MenuItem {
                                    required property string modelData
                                    required property int index
                                    text: modelData
                                    onTriggered: pane.model.addOpenAICompatible(index)
                                }
                                onObjectAdded: (index, object) => presetMenu.insertItem(index, object)
                                onObjectRemoved: (index, object) => presetMenu.removeItem(object)
                            }
                        }
                    }
                }
                Footer {
                    text: wording.forDisplay("Anthropic is recommended. Ollama and LM Studio run on this Mac, so nothing leaves it.")
                }
            }
        }

        Loader {
            id: editorLoader
            objectName: "providerEditorLoader"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            active: pane.state.editor !== undefined && pane.state.editor.id !== undefined
            sourceComponent: ProviderEditor {
                model: pane.model
                editor: pane.state.editor
            }
        }

        CardSurface {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            ColumnLayout {
                width: parent.width
                spacing: 8
                CardHeader { title: wording.forDisplay("On-device search") }
                RowLayout {
                    Label { text: wording.forDisplay("Semantic search embeddings"); font: MainWindowStyle.body }
                    ComboBox {
                        objectName: "embeddingPicker"
                        Layout.preferredWidth: 260
                        model: pane.state.embeddings || []
                        currentIndex: pane.state.embeddingIndex || 0
                        font: MainWindowStyle.body
                        indicator: Text {
                            x: parent.width - width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: "⌄"
                            color: MainWindowStyle.secondaryText
                        }
                        Accessible.name: wording.forDisplay("Semantic search embeddings")
                        onActivated: (index) => pane.model.chooseEmbedding(index)
                    }
                }
                Footer {
                    text: wording.forDisplay("Applies to the next search. Turning it off stops semantic matching; keyword search keeps working.")
                }
            }
        }

        CardSurface {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 80
            ColumnLayout {
                width: parent.width
                spacing: 8
                RowLayout {
                    Label { text: wording.forDisplay("Data flow"); font: MainWindowStyle.body; Layout.fillWidth: true }
                    Button {
                        flat: true
                        text: wording.forDisplay("Show Every Request…")
                        font: MainWindowStyle.body
                        onClicked: pane.model.showEveryRequest()
                    }
                }
                Footer {
                    text: wording.forDisplay("Every model request, including declined and blocked ones, with what was sent and where, is in Privacy & Data › Data Flow.")
                }
            }
        }
    }
}
