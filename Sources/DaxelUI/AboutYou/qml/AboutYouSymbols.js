.pragma library

// The system symbols the About You page names, drawn as glyphs of the window's sans family.
var glyphs = {
    "person": "\u263A", "briefcase": "\u25A3", "folder": "\u25B0", "person.2": "\u263B", "heart": "\u2661",
    "repeat": "\u21BB", "flag": "\u2691", "plus": "+", "pencil.circle": "\u270E", "sparkles": "\u2726",
    "ellipsis": "\u2026"
};

function glyph(name) {
    return glyphs[name] !== undefined ? glyphs[name] : "";
}
