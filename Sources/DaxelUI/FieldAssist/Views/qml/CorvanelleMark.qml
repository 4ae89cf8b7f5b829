import QtQuick
import Daxel.FieldAssist

// The mark in one of its six styles, drawn in the centred square of the size it is given: the
// logo (turning while it works, settling forward to a multiple of 45°), the slash over it, or
// for a while after a success the checkmark in its place.
CorvanelleMarkView {
    id: mark
    /// Colours the checkmark and the slash; the logo keeps its own colours.
    property color tint: "white"
    /// The logo's colour instead of its own white, for a light background; transparent keeps white.
    property color logoInk: "transparent"
    /// A drop shadow under the logo, at this opacity; none at 0.
    property real shadowOpacity: 0
    readonly property real side: Math.min(width, height)
    readonly property real lineWidth: Math.max(side * 0.1, 1)
    Accessible.ignored: true

    onCheckmarkStarted: {
        checkmark.opacity = 1
        logoFade.opacity = 1
        hideAnimation.stop()
        if (mark.reduceMotion) {
            drawIn.stop()
            checkmark.progress = 1
        } else {
            checkmark.progress = 0
            drawIn.restart()
        }
    }
    onCheckmarkHiding: function(animated) {
        drawIn.stop()
        if (animated) {
            hideAnimation.restart()
        } else {
            hideAnimation.stop()
            checkmark.opacity = 1
            logoFade.opacity = 1
        }
    }

    Item {
        id: square
        anchors.centerIn: parent
        width: mark.side
        height: mark.side

        Item {
            id: logoFade
            anchors.fill: parent
            Loader {
                id: logoLayer
                objectName: "logoLayer"
                anchors.fill: parent
                // Left out while the checkmark shows, so the logo returns afresh at 0°.
                active: !(mark.style === "success" && mark.showsCheckmark)
                opacity: mark.logoOpacity
                sourceComponent: SpinningLogo {
                    id: logo
                    objectName: "spinningLogo"
                    spinning: mark.logoSpinning
                    FrameAnimation {
                        running: logo.moving
                        onTriggered: logo.tick()
                    }
                    Item {
                        id: artwork
                        anchors.fill: parent
                        rotation: logo.angle
                        CorvanelleLogo {
                            visible: mark.hasLogoImage && mark.shadowOpacity > 0
                            x: 0; y: 0.5
                            width: parent.width; height: parent.height
                            opacity: mark.shadowOpacity
                            silhouette: true
                        }
                        CorvanelleLogo {
                            anchors.fill: parent
                            visible: mark.hasLogoImage
                            ink: mark.logoInk
                        }
                        Text {
                            visible: !mark.hasLogoImage
                            anchors.centerIn: parent
                            text: mark.fallbackGlyph
                            font.pixelSize: parent.height
                            color: mark.logoInk.a > 0 ? mark.logoInk : "white"
                        }
                    }
                }
            }
        }
        FieldAssistCheckmark {
            id: checkmark
            objectName: "checkmark"
            anchors.fill: parent
            visible: mark.style === "success" && (mark.showsCheckmark || hideAnimation.running)
            color: mark.tint
        }
        FieldAssistSlash {
            objectName: "slash"
            anchors.fill: parent
            visible: mark.showsSlash
            color: mark.tint
        }
    }

    NumberAnimation {
        id: drawIn
        target: checkmark
        property: "progress"
        from: 0; to: 1
        duration: 240
        easing.type: Easing.OutCubic
    }
    ParallelAnimation {
        id: hideAnimation
        NumberAnimation {
            target: checkmark; property: "opacity"; from: 1; to: 0
            duration: mark.reduceMotion ? FieldAssistStyle.reducedDuration : FieldAssistStyle.successHideDuration
            easing: mark.reduceMotion ? FieldAssistStyle.reducedEasing : FieldAssistStyle.successHideEasing
        }
        NumberAnimation {
            target: logoFade; property: "opacity"; from: 0; to: 1
            duration: mark.reduceMotion ? FieldAssistStyle.reducedDuration : FieldAssistStyle.successHideDuration
            easing: mark.reduceMotion ? FieldAssistStyle.reducedEasing : FieldAssistStyle.successHideEasing
        }
    }
}
