.pragma library
// The setup window's colours by role, over the window's palette (light or dark).

function primary(palette, opacity) {
    const c = palette.windowText
    return Qt.rgba(c.r, c.g, c.b, opacity)
}
function secondary(palette) { return primary(palette, 0.55) }
function tertiary(palette) { return primary(palette, 0.32) }

var orange = "#ff9500"
var green = "#34c759"
var serif = "DejaVu Serif"
