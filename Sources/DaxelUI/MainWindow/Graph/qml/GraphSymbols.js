.pragma library

// The system symbols the Graph section names, drawn as glyphs of the window's sans family. A name
// without a glyph draws nothing.
var glyphs = {
    "magnifyingglass": "\u26B2", "chevron.right": "\u203A",
    "line.3.horizontal.decrease.circle": "\u2261", "line.3.horizontal.decrease.circle.fill": "\u2263",
    "minus.magnifyingglass": "\u2212", "plus.magnifyingglass": "+",
    "arrow.up.left.and.down.right.magnifyingglass": "\u2922", "xmark": "\u2715",
    "checkmark.seal.fill": "\u2714", "exclamationmark.triangle": "\u26A0", "point.3.connected.trianglepath.dotted": "\u2234",
    "arrow.up.right.square": "\u2197", "scope": "\u25CE", "arrow.clockwise": "\u21BB"
};

function glyph(name) {
    return glyphs[name] !== undefined ? glyphs[name] : "";
}
