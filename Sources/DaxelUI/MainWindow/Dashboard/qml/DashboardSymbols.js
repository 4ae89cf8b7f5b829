.pragma library

// The system symbols the Dashboard names, drawn as glyphs of the window's sans family. A name
// without a glyph draws nothing.
var glyphs = {
    "bell": "\u266A", "arrow.clockwise": "\u21BB", "plus": "+", "clock": "\u25F7",
    "sparkles": "\u2726", "calendar.badge.clock": "\u25F4", "trash": "\u232B",
    "chevron.down": "\u2304", "chevron.right": "\u203A", "circle": "\u25CB",
    "checkmark.circle.fill": "\u25C9", "checkmark.circle": "\u2713", "circle.dotted": "\u25CC",
    "exclamationmark.triangle": "\u26A0", "tray.full": "\u25A4", "checkmark.seal": "\u2714",
    "person.2": "\u263A", "folder": "\u25B0", "gearshape.2": "\u2699", "brain": "\u2042",
    "cpu": "\u25A3", "flag": "\u2691", "waveform.path.ecg": "\u223F", "switch.2": "\u25D1",
    "text.alignleft": "\u2261", "calendar": "\u25A6", "heart": "\u2661", "eye": "\u25C9",
    "text.append": "\u2630", "person": "\u263A", "building.2": "\u25A5",
    "bubble.left.and.bubble.right": "\u2637", "number": "#", "doc.text": "\u25A4", "globe": "\u25CE",
    "text.quote": "\u201D", "record.circle": "\u25CF", "pause.circle": "\u2016",
    "exclamationmark.circle": "!", "circle.inset.filled": "\u25C9", "circle.dashed": "\u25CC"
};

function glyph(name) {
    var g = glyphs[name];
    return g === undefined ? "" : g;
}
