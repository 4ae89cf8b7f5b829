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

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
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

/// What the accessibility bus holds of a window, as a screen reader walks it from the window
/// down: each element reached, with its role and name.
inline void collectBusElements(QAccessibleInterface* iface, std::map<QObject*, QAccessibleInterface*>& out, int depth = 0) {
    if (!iface || depth > 64) return;
    if (QObject* object = iface->object()) out[object] = iface;
    for (int i = 0; i < iface->childCount(); ++i) collectBusElements(iface->child(i), out, depth + 1);
}

/// The words of a text as a screen reader is given them: spaces folded, and without the symbols a
/// view draws as pictures beside its words (a view names "⚷ No AI provider" by its words alone).
inline QString spokenWords(const QString& text) {
    QString words;
    words.reserve(text.size());
    for (const QChar c : text)
        words.append(c.category() == QChar::Symbol_Other || c.category() == QChar::Other_PrivateUse ? QChar(' ') : c);
    return words.simplified();
}

/// Whether `item` is a control that a screen reader hears by its own name: a button, switch or
/// tab, a picker or a stepper. Its label is spoken by the control (which Qt names by the label's
/// text, on the desktop's bus; the desktop scenarios check that it is named).
inline bool speaksItsLabel(const QQuickItem* item) {
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSpinBox");
}

/// Whether the bus speaks `text` where `item` draws it: the item itself, or an element above it
/// on the bus, shows with a role and holds the words in its name or description; a control's
/// label is spoken by the control, and a sign without words (an arrow, an icon) by the nearest
/// named element that holds it.
inline bool spokenWhereShown(QQuickItem* item, const QString& text, const std::map<QObject*, QAccessibleInterface*>& bus) {
    const QString words = spokenWords(text);
    const bool signOnly = std::none_of(words.begin(), words.end(), [](QChar c) { return c.isLetterOrNumber(); });
    bool nearest = true;
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (nearest && at != item && speaksItsLabel(at)) return true;
        const auto found = bus.find(at);
        if (found == bus.end()) continue;
        QAccessibleInterface* iface = found->second;
        if (iface->state().invisible) continue;
        if (iface->role() == QAccessible::NoRole || iface->role() == QAccessible::Client) continue;
        const QString name = iface->text(QAccessible::Name).simplified();
        if (name.contains(words) || iface->text(QAccessible::Description).simplified().contains(words)) return true;
        if (nearest && signOnly && !name.isEmpty()) return true;
        nearest = false;
    }
    return false;
}

/// Whether the view keeps the item off the bus (`Accessible.ignored`), read without making the
/// item accessible: its attached object, if it has one, is among its children.
inline bool keptOffTheBus(const QQuickItem* item) {
    for (const QObject* child : item->children())
        if (std::string_view(child->metaObject()->className()) == "QQuickAccessibleAttached")
            return child->property("ignored").toBool();
    return false;
}

inline void collectTextsOffTheBus(QQuickItem* item, const std::map<QObject*, QAccessibleInterface*>& bus,
                                  std::vector<std::string>& out) {
    if (!item || !item->isVisible() || item->opacity() <= 0) return;
    // A text the view keeps off the bus is a decoration or spoken by the control it labels.
    if (item->inherits("QQuickText") && !keptOffTheBus(item)) {
        const QString text = item->property("text").toString();
        if (!text.trimmed().isEmpty() && !spokenWhereShown(item, text, bus)) out.push_back(text.toStdString());
    }
    for (auto* child : item->childItems()) collectTextsOffTheBus(child, bus, out);
}

/// The texts the window draws (each Text item shown) that no element on its accessibility bus
/// speaks where it is drawn. Accessibility must be on (`QAccessible::setActive(true)`) before
/// the view is made, as a screen reader running before the application has it.
inline std::vector<std::string> textsOffTheBus(QQuickWindow& window) {
    std::map<QObject*, QAccessibleInterface*> bus;
    collectBusElements(QAccessible::queryAccessibleInterface(&window), bus);
    std::vector<std::string> out;
    collectTextsOffTheBus(window.contentItem(), bus, out);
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
