import QtQuick
import QtQuick.Shapes
import Daxel.Panel

// The panel's whole window: the pill hangs from the top centre, cut to the panel's outline, with
// its background, the content of the presentation, the shadow of the open panel and the hairline
// of a pill without housing. It opens on a click and takes dropped files. The rest of the window
// stays transparent.
Item {
    id: view
    objectName: "daxelRoot"
    readonly property bool results: daxel.kind === "results"
    readonly property real floatingRadius: results ? 16 : daxel.anchorHeight / 2
    readonly property real bottomRadius: results ? 22 : 10
    readonly property int duration: DaxelMotion.reduceMotion ? DaxelMotion.reducedDuration : DaxelMotion.expandDuration
    readonly property var easing: DaxelMotion.reduceMotion ? DaxelMotion.reducedEasing : DaxelMotion.expandEasing
    readonly property string outline: DaxelTheme.outlinePath(0, 0, pillBox.width, pillBox.height, daxel.topFlare,
                                                             floatingRadius, bottomRadius)

    PanelShadow {
        objectName: "shadow"
        target: pillBox
        cornerRadius: view.bottomRadius
        visible: view.results
    }

    Item {
        id: pillBox
        objectName: "pill"
        width: daxel.pillWidth
        height: daxel.pillHeight
        x: Math.round((view.width - width) / 2)
        y: 0
        Behavior on width { NumberAnimation { duration: view.duration; easing: view.easing } }
        Behavior on height { NumberAnimation { duration: view.duration; easing: view.easing } }

        Accessible.role: daxel.kind === "idle" ? Accessible.Button : Accessible.Grouping
        Accessible.name: daxel.accessibleName
        // The open panel is the window itself, which carries the name: no group inside repeats it.
        Accessible.ignored: view.results
        Accessible.onPressAction: daxel.accessibilityPress()

        // The material, then the tint over it.
        Shape {
            objectName: "material"
            anchors.fill: parent
            visible: !DaxelTheme.reduceTransparency
            ShapePath {
                fillColor: DaxelTheme.material
                strokeColor: "transparent"
                PathSvg { path: view.outline }
            }
        }
        Shape {
            objectName: "tint"
            anchors.fill: parent
            ShapePath {
                fillColor: Qt.rgba(0, 0, 0, DaxelTheme.reduceTransparency || !view.results ? 1.0
                                                                                            : (daxel.hasHousing ? 0.30 : 0.26))
                strokeColor: "transparent"
                PathSvg { path: view.outline }
            }
        }
        Rectangle {
            objectName: "topFade"
            visible: view.results && daxel.hasHousing && !DaxelTheme.reduceTransparency
            x: daxel.topFlare
            width: parent.width - 2 * daxel.topFlare
            height: daxel.headerHeight + 6
            gradient: Gradient {
                GradientStop { position: 0; color: "black" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0) }
            }
        }

        MouseArea {
            objectName: "pillClick"
            anchors.fill: parent
            onClicked: daxel.click()
        }

        Item {
            id: contentBox
            objectName: "content"
            x: daxel.topFlare
            width: parent.width - 2 * daxel.topFlare
            height: parent.height
            clip: true
            Loader {
                id: content
                anchors.fill: parent
                sourceComponent: {
                    switch (daxel.kind) {
                    case "idle": return idleContent
                    case "hover": return hoverContent
                    case "toast": return toastContent
                    case "reminder": return daxel.hasReminders && reminderAlert ? reminderContent : null
                    case "drop": return dropContent
                    case "dictation": return dictationContent
                    case "results": return expandedContent
                    }
                    return null
                }
                onLoaded: {
                    item.opacity = 0
                    fadeIn.restart()
                }
                NumberAnimation {
                    id: fadeIn
                    target: content.item
                    property: "opacity"
                    to: 1
                    duration: view.duration
                    easing: view.easing
                }
            }
        }

        Shape {
            objectName: "hairline"
            anchors.fill: parent
            visible: !daxel.hasHousing && daxel.topFlare <= 0.5
            ShapePath {
                fillColor: "transparent"
                strokeColor: DaxelTheme.hairline
                strokeWidth: 1
                capStyle: ShapePath.FlatCap
                joinStyle: ShapePath.MiterJoin
                miterLimit: 10
                PathSvg { path: view.outline }
            }
        }

        DropArea {
            id: dropArea
            objectName: "dropArea"
            anchors.fill: parent
            keys: ["text/uri-list"]
            onEntered: (drag) => {
                if (!daxel.acceptsDrag(drag.urls)) drag.accepted = false
            }
            onDropped: (drop) => {
                const kept = daxel.drop(drop.urls)
                if (kept) drop.acceptProposedAction()
                else drop.accepted = false
            }
        }
        Binding { target: daxel; property: "isDropTargeted"; value: dropArea.containsDrag }
    }

    Component { id: idleContent; IdlePillContent { pill: pillStatus; showsEars: daxel.activity } }
    Component { id: hoverContent; HoverPillContent { pill: pillStatus } }
    Component { id: toastContent; ToastContent { pill: pillStatus; message: daxel.toastText } }
    Component { id: reminderContent; ReminderAlertContent { pill: pillStatus; reminder: reminderAlert } }
    Component { id: dropContent; DropPillContent { pill: pillStatus } }
    Component { id: dictationContent; DictationPillContent { pill: pillStatus; dictation: dictationPill } }
    Component { id: expandedContent; ExpandedPanel { pill: pillStatus } }
}
