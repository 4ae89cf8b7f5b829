import QtQuick
import QtQuick.Shapes
import "Motion.js" as Motion

// The full-screen tour over the panel's screen: a dark layer with a hole around the panel, the
// welcome card, then five steps under a glowing ring. `tour` is the tour's model.
Item {
    id: view
    focus: true

    readonly property bool welcome: tour.index === 0

    Keys.onPressed: (event) => { event.accepted = tour.press(event.key) }

    // Changes of the step animate with this spring, or not at all with Reduce motion.
    component StepSpring: NumberAnimation {
        duration: tour.reduceMotion ? 0 : Motion.springDuration(0.5)
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Motion.springCurve
    }

    function roundedRect(r, radius) {
        const x = r.x, y = r.y, w = r.width, h = r.height
        const k = Math.min(radius, w / 2, h / 2)
        const arc = " A" + k + " " + k + " 0 0 1 "
        return "M" + (x + k) + " " + y + " H" + (x + w - k) + arc + (x + w) + " " + (y + k) +
               " V" + (y + h - k) + arc + (x + w - k) + " " + (y + h) +
               " H" + (x + k) + arc + x + " " + (y + h - k) +
               " V" + (y + k) + arc + (x + k) + " " + y + " Z"
    }

    property real dimmerAlpha: tour.dimmerOpacity
    Behavior on dimmerAlpha {
        NumberAnimation {
            duration: tour.reduceMotion ? 0 : Motion.springDuration(0.6)
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Motion.springCurve
        }
    }

    Shape {
        id: dimmer
        objectName: "dimmer"
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            fillRule: ShapePath.OddEvenFill
            fillColor: Qt.rgba(0, 0, 0, view.dimmerAlpha)
            strokeColor: "transparent"
            strokeWidth: 0
            PathSvg {
                path: "M0 0 H" + view.width + " V" + view.height + " H0 Z" +
                      (tour.hasCutout ? " " + view.roundedRect(tour.cutout, tour.cutoutRadius) : "")
            }
        }
    }

    Column {
        id: welcomeCard
        objectName: "welcomeCard"
        anchors.centerIn: parent
        padding: 40
        spacing: 18
        opacity: view.welcome ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { StepSpring {} }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            Text {
                objectName: "greetingFirstLine"
                anchors.horizontalCenter: parent.horizontalCenter
                text: tour.greetingFirstLine
                font.family: "DejaVu Serif"
                font.pixelSize: 54
                font.weight: Font.DemiBold
                color: "white"
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tour.greetingSecondLine
                font.family: "DejaVu Serif"
                font.pixelSize: 54
                font.italic: true
                color: "white"
                horizontalAlignment: Text.AlignHCenter
            }
        }
        Text {
            objectName: "welcomeDetail"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 560)
            text: tour.welcomeDetail
            font.pixelSize: 18
            color: Qt.rgba(1, 1, 1, 0.7)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: welcomeHint.width
            height: welcomeHint.height + 14
            ReturnHint {
                id: welcomeHint
                y: 14
                text: tour.welcomeHint
            }
        }
    }

    Item {
        id: tourLayer
        objectName: "tourLayer"
        anchors.fill: parent
        opacity: view.welcome ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { StepSpring {} }

        // The ring with its glow; the canvas leaves room around the ring for the shadow.
        Canvas {
            id: ring
            objectName: "ring"
            readonly property real margin: 40
            x: tour.ring.x - margin
            y: tour.ring.y - margin
            width: tour.ring.width + 2 * margin
            height: tour.ring.height + 2 * margin
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const r = tour.ring
                const gradient = ctx.createLinearGradient(margin, margin, margin + r.width, margin + r.height)
                gradient.addColorStop(0, Qt.rgba(1.0, 0.08, 0.86, 1))
                gradient.addColorStop(1, Qt.rgba(1.0, 0.83, 0.95, 1))
                ctx.shadowColor = Qt.rgba(1.0, 0.08, 0.86, 0.55)
                ctx.shadowBlur = 18
                ctx.shadowOffsetX = 0
                ctx.shadowOffsetY = 0
                ctx.strokeStyle = gradient
                ctx.lineWidth = 2
                ctx.lineCap = "butt"
                ctx.lineJoin = "miter"
                ctx.miterLimit = 10
                // Stroked inside the ring's edge.
                ctx.beginPath()
                ctx.roundedRect(margin + 1, margin + 1, r.width - 2, r.height - 2,
                                tour.ringRadius - 1, tour.ringRadius - 1)
                ctx.stroke()
            }
        }
    }

    // Each step is a block of its own: the new one rises 8 pt into place as it fades in, the
    // one it replaces sinks 8 pt as it fades out and is then dropped.
    property Item currentBlock: null

    Component {
        id: blockComponent
        StepBlock {}
    }
    Component {
        id: blockExit
        ParallelAnimation {
            id: exit
            property Item block
            StepSpring { target: exit.block; property: "opacity"; to: 0 }
            StepSpring { target: exit.block; property: "offsetY"; to: 8 }
            onFinished: { block.destroy(); exit.destroy() }
        }
    }
    Component {
        id: blockEntry
        ParallelAnimation {
            id: entry
            property Item block
            StepSpring { target: entry.block; property: "opacity"; from: 0; to: 1 }
            StepSpring { target: entry.block; property: "offsetY"; from: 8; to: 0 }
            onFinished: { if (block) block.entry = null; entry.destroy() }
        }
    }

    function showStep() {
        if (currentBlock) {
            const leaving = currentBlock
            currentBlock = null
            if (leaving.entry) leaving.entry.stop()
            if (tour.reduceMotion) leaving.destroy()
            else blockExit.createObject(view, {block: leaving}).start()
        }
        if (welcome) return
        const block = blockComponent.createObject(tourLayer, {
            objectName: "stepBlock",
            title: tour.stepTitle,
            detail: tour.stepDetail,
            hint: tour.stepHint,
            dots: tour.dotOpacities
        })
        block.x = Qt.binding(() => tour.stepCentre.x - block.width / 2)
        block.y = Qt.binding(() => tour.stepCentre.y - block.height / 2)
        currentBlock = block
        if (!tour.reduceMotion) {
            block.entry = blockEntry.createObject(view, {block: block})
            block.entry.start()
        }
    }

    Connections {
        target: tour
        function onIndexChanged() { view.showStep() }
    }

    // A click anywhere moves on; the panel above the tour takes its own clicks.
    MouseArea {
        anchors.fill: parent
        onClicked: tour.click()
    }
}
