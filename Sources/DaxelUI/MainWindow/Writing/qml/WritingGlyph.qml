import QtQuick
import "qrc:/DaxelUI/MainWindow/qml"

// A system symbol of the Writing section as a glyph of the sans family.
Text {
    property string name: ""
    readonly property var glyphs: ({
        "text.quote": "\u275D", "lock": "\u26B7", "person": "\u263A", "person.3": "\u2637",
        "checkmark.seal": "\u2713", "exclamationmark.circle": "!", "exclamationmark.triangle": "\u26A0",
        "pencil": "\u270E", "ellipsis": "\u2026", "ellipsis.circle": "\u22EF", "minus.circle": "\u2296"
    })
    text: glyphs[name] || ""
    font: MainWindowStyle.secondary
    Accessible.ignored: true
}
