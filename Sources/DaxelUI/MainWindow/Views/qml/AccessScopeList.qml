import QtQuick
import QtQuick.Layouts

// What capture reads (a check mark each) and what it never reads (a cross each).
ColumnLayout {
    id: list
    property var read: []
    property var neverRead: []
    property string checkGlyph: "✓"
    property string crossGlyph: "✗"
    Layout.fillWidth: true
    spacing: 8

    component ScopeRow: RowLayout {
        property string glyph
        property string label
        property color glyphColor
        Layout.fillWidth: true
        spacing: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: label
        Text { text: parent.glyph; color: parent.glyphColor; font: MainWindowStyle.body; Layout.alignment: Qt.AlignTop }
        Text {
            Layout.fillWidth: true
            text: parent.label
            wrapMode: Text.Wrap
            font: MainWindowStyle.body
            color: MainWindowStyle.primary
        }
    }
    Repeater {
        model: list.read
        delegate: ScopeRow {
            required property var modelData
            objectName: "scope.read"
            glyph: list.checkGlyph; label: modelData; glyphColor: MainWindowStyle.primary
        }
    }
    Repeater {
        model: list.neverRead
        delegate: ScopeRow {
            required property var modelData
            objectName: "scope.neverRead"
            glyph: list.crossGlyph; label: modelData; glyphColor: MainWindowStyle.secondaryText
        }
    }
}
