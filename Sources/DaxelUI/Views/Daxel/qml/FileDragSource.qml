import QtQuick

// Lets the file at `uri` be dragged out of the panel: a drag of "text/uri-list" that leaves over
// the desktop's drag and drop. Place it over the area that starts the drag and set `area`.
Item {
    id: source
    required property string uri
    required property var area
    Drag.active: area.drag.active
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.mimeData: ({ "text/uri-list": source.uri })
}
