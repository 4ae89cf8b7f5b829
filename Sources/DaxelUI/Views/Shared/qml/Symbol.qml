import QtQuick
import Daxel.Panel

// A system symbol by name, drawn as a glyph of the theme's sans family. A name without a glyph
// draws nothing (and `drawn` is false).
Text {
    id: symbol
    property string name: ""
    property real size: 11
    property int weight: Font.Normal
    readonly property var glyphs: ({
        "bell.fill": "\u266A",
        "checkmark": "\u2713",
        "xmark": "\u2715",
        "tray.and.arrow.down": "\u21A7",
        "tray.and.arrow.down.fill": "\u2B07",
        "magnifyingglass": "\u26B2",
        "magnifyingglass.circle": "\u2299",
        "folder": "\u25B0",
        "trash": "\u232B",
        "chevron.left": "\u2039",
        "chevron.right": "\u203A",
        "arrow.up.forward.app": "\u2197",
        "hand.draw": "\u261D",
        "doc": "\u25A4",
        "exclamationmark.circle": "!",
        "circle.inset.filled": "\u25C9",
        "pause.circle": "\u2016",
        "circle.dashed": "\u25CC",
        "eye.slash": "\u2298",
        "bubble.left": "\u275E",
        "pencil": "\u270E",
        "arrow.up": "\u2191",
        "arrow.down": "\u2193",
        "stop.fill": "\u25A0",
        "doc.on.doc": "\u2750",
        "arrow.clockwise": "\u21BB",
        "exclamationmark.triangle": "\u26A0",
        "text.magnifyingglass": "\u26B2",
        "character.cursor.ibeam": "I",
        "person.crop.circle": "\u263A",
        "clock": "\u25F7",
        "doc.text": "\u25A4",
        "calendar": "\u25A6",
        "macwindow": "\u2750",
        "square.and.pencil": "\u270E",
        "arrow.turn.down.right": "\u21B3",
        "checkmark.circle": "\u2713",
        "bubble.left.and.text.bubble.right": "\u2630",
        "chevron.down": "\u2304",
        "arrow.up.left.and.arrow.down.right": "\u2922",
        "xmark.circle.fill": "\u2297",
        "bubble.left.and.bubble.right": "\u2637",
        "pin.fill": "\u25C6"
    })
    readonly property string glyph: glyphs[name] !== undefined ? glyphs[name] : ""
    readonly property bool drawn: glyph.length > 0
    text: glyph
    font.family: DaxelTheme.bodyFont.family
    font.pixelSize: size
    // No lighter than regular: the family's light cut, where a desktop has it, holds letters
    // only, and a symbol asked of it would draw as a missing-glyph box.
    font.weight: Math.max(weight, Font.Normal)
    color: DaxelTheme.secondaryText
    Accessible.ignored: true
}
