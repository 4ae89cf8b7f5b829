#pragma once
// What a person reads in a Qt Quick window: the text, placeholder, title and accessible name of
// every item shown. The view tests check it whenever they take a picture, so no Mac word a
// Linux user would read reaches a view, and no character of it draws as a missing-glyph box.

#include "DaxelUITests/Support/DrawnGlyphs.hpp"
#include "Support/MacWords.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel::test {

inline void collectVisibleTexts(QQuickItem* item, std::vector<std::string>& out) {
    if (!item || !item->isVisible() || item->opacity() <= 0) return;
    for (const char* property : {"text", "placeholderText", "title"}) {
        const QVariant value = item->property(property);
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
            out.push_back(value.toString().toStdString());
    }
    if (auto* iface = QAccessible::queryAccessibleInterface(item)) {
        const QString name = iface->text(QAccessible::Name);
        if (!name.isEmpty()) out.push_back(name.toStdString());
        const QString description = iface->text(QAccessible::Description);
        if (!description.isEmpty()) out.push_back(description.toStdString());
    }
    for (auto* child : item->childItems()) collectVisibleTexts(child, out);
}

/// Every text the window shows, in tree order.
inline std::vector<std::string> visibleTexts(QQuickWindow& window) {
    std::vector<std::string> out;
    collectVisibleTexts(window.contentItem(), out);
    return out;
}

/// Fails on any shown text that names the Mac, its applications or its key glyphs.
inline void expectNoMacWords(QQuickWindow& window, const std::string& where) {
    for (const auto& text : visibleTexts(window))
        EXPECT_EQ(macWordsIn(text), std::vector<std::string>{}) << where << ": \"" << text << "\"";
}

/// The checks of every picture a view test takes: the words a Linux user reads and the glyphs drawn.
inline void expectReadableTexts(QQuickWindow& window, const std::string& where) {
    expectNoMacWords(window, where);
    expectEveryGlyphDrawn(window, where);
}

}  // namespace daxel::test
