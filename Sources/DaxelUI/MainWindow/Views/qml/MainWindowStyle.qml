pragma Singleton
import QtQuick

// The shared look of the main window's sections: fonts by role, one animation, and colours by
// role from the system palette so the window follows the light or dark appearance.
QtObject {
    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }

    readonly property font cardTitle: Qt.font({ pixelSize: 11, weight: Font.DemiBold })
    readonly property font body: Qt.font({ pixelSize: 13 })
    readonly property font secondary: Qt.font({ pixelSize: 11 })
    readonly property font metric: Qt.font({ pixelSize: 22, weight: Font.DemiBold })
    // A spring without overshoot, 0.3 s.
    readonly property int motionDuration: 300

    readonly property color windowBackground: palette.window
    readonly property color controlBackground: palette.base
    readonly property color primary: palette.windowText
    readonly property color secondaryText: Qt.rgba(primary.r, primary.g, primary.b, 0.62)
    readonly property color tertiaryText: Qt.rgba(primary.r, primary.g, primary.b, 0.4)
    readonly property color separator: Qt.rgba(primary.r, primary.g, primary.b, 0.18)
    readonly property color accent: palette.highlight
    readonly property color cardFill: Qt.rgba(palette.base.r, palette.base.g, palette.base.b, 0.7)
    readonly property color error: "#ff9500"
    readonly property color done: "#34c759"

    // The accessibility settings the views follow, set by the window from the desktop's settings.
    property bool reduceTransparency: false
    property bool increaseContrast: false
    property bool reduceMotion: false
}
