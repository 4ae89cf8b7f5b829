#pragma once
// Whether every character a Qt Quick window shows is drawn from a font the package installs: a
// character no such font covers draws as a missing-glyph box (or from whatever font this machine
// happens to have), and a few symbols look like that box even where a font has them. The view
// tests check it whenever they take a picture, beside the wording check.

#include <QFont>
#include <QGlyphRun>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <QVariant>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace daxel::test {

namespace drawnglyphs {

/// The families of the package's font dependency (Debian's fonts-dejavu-core).
inline const QStringList& installedFamilies() {
    static const QStringList families{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"};
    return families;
}

/// Symbols that read as the missing-glyph box itself: an empty rectangle or square.
inline bool looksLikeMissingGlyph(char32_t c) {
    static const std::set<char32_t> boxes{0x25A1, 0x25A2, 0x25AD, 0x25AF, 0x2610, 0x2B1A, 0xFFFD};
    return boxes.contains(c);
}

/// How `font` draws `c`: the family of the font Qt takes it from (its own or a fallback), empty
/// when none has it.
inline QString drawingFamily(const QFont& font, char32_t c) {
    static std::map<std::pair<QString, char32_t>, QString> known;
    const auto key = std::make_pair(font.key(), c);
    if (auto it = known.find(key); it != known.end()) return it->second;
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString family;
    for (const auto& run : layout.glyphRuns()) {
        bool drawn = !run.glyphIndexes().isEmpty();
        for (auto index : run.glyphIndexes()) drawn = drawn && index != 0;
        if (drawn) family = run.rawFont().familyName();
    }
    known.emplace(key, family);
    return family;
}

inline bool shownAsIs(char32_t c) {
    // Spaces, line breaks, joiners and marks are laid out without a glyph of their own.
    if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == 0xFE0F || c == 0xFE0E) return false;
    const QChar::Category category = QChar::category(c);
    return category != QChar::Separator_Space && category != QChar::Other_Format && category != QChar::Other_Control;
}

inline void collect(QQuickItem* item, std::vector<std::string>& faults) {
    if (!item || !item->isVisible() || item->opacity() <= 0.01) return;
    const QVariant font = item->property("font");
    if (font.typeId() == QMetaType::QFont) {
        for (const char* property : {"text", "placeholderText"}) {
            const QVariant value = item->property(property);
            if (value.typeId() != QMetaType::QString) continue;
            const QString text = value.toString();
            for (char32_t c : text.toUcs4()) {
                if (!shownAsIs(c)) continue;
                std::string fault;
                const QString family = drawingFamily(font.value<QFont>(), c);
                if (looksLikeMissingGlyph(c)) fault = "reads as a missing-glyph box";
                else if (family.isEmpty()) fault = "has no glyph in any font";
                else if (!installedFamilies().contains(family))
                    fault = "is drawn from " + family.toStdString() + ", a font the package does not install";
                if (fault.empty()) continue;
                faults.push_back("\"" + QString::fromUcs4(&c, 1).toStdString() + "\" (U+" +
                                 QString::number(static_cast<uint>(c), 16).toUpper().toStdString() + ") in \"" +
                                 text.left(60).toStdString() + "\" (" + font.value<QFont>().toString().toStdString() +
                                 ") " + fault);
            }
        }
    }
    for (auto* child : item->childItems()) collect(child, faults);
}

}  // namespace drawnglyphs

/// Every shown character that would not draw as itself, one line each.
inline std::vector<std::string> undrawnGlyphs(QQuickWindow& window) {
    std::vector<std::string> faults;
    drawnglyphs::collect(window.contentItem(), faults);
    return faults;
}

inline void expectEveryGlyphDrawn(QQuickWindow& window, const std::string& where) {
    for (const auto& fault : undrawnGlyphs(window)) ADD_FAILURE() << where << ": " << fault;
}

}  // namespace daxel::test
