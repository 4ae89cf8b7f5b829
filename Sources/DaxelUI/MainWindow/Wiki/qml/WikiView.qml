import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// The Wiki section: its list, or the open page in the list's place.
Item {
    id: wiki
    objectName: "wikiSection"
    property QtObject model: null
    readonly property var state: model ? model.state : ({})

    Loader {
        anchors.fill: parent
        sourceComponent: wiki.state.hasPage ? pageView : listView
    }
    Component {
        id: listView
        WikiList { model: wiki.model; state: wiki.state }
    }
    Component {
        id: pageView
        WikiPageView { model: wiki.model; page: wiki.state.page || ({}) }
    }
}
