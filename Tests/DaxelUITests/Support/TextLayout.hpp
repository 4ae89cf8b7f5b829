#pragma once
// Where each text a Qt Quick window shows is painted, and the faults of a layout a person sees at
// once: two texts drawn over each other or over a control, or a text running past the edge of what
// shows it (the window, or a clipping list or pane) where it is not elided. The view tests check it beside their
// pictures at the window's smallest and common sizes, light and dark.

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QVariant>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace daxel::test {

struct PlacedText {
    QQuickItem* item = nullptr;
    std::string text;
    QRectF painted;  ///< where its glyphs are drawn, in window coordinates
    QRectF shown;    ///< the part of it its clipping ancestors and the window let show
    bool elided = false;
};

namespace textlayout {

// Qt's alignment flags as the text items report them.
inline constexpr int alignRight = 0x2, alignHCenter = 0x4, alignBottom = 0x40, alignVCenter = 0x80;

inline QRectF paintedRect(QQuickItem* item) {
    const double contentWidth = item->property("contentWidth").toDouble();
    const double contentHeight = item->property("contentHeight").toDouble();
    QVariant horizontal = item->property("effectiveHorizontalAlignment");
    if (!horizontal.isValid()) horizontal = item->property("horizontalAlignment");
    const int h = horizontal.toInt(), v = item->property("verticalAlignment").toInt();
    const double padLeft = item->property("leftPadding").toDouble(), padRight = item->property("rightPadding").toDouble();
    const double padTop = item->property("topPadding").toDouble(), padBottom = item->property("bottomPadding").toDouble();
    const double innerWidth = item->width() - padLeft - padRight, innerHeight = item->height() - padTop - padBottom;
    double x = padLeft, y = padTop;
    if (h & alignRight) x += innerWidth - contentWidth;
    else if (h & alignHCenter) x += (innerWidth - contentWidth) / 2;
    if (v & alignBottom) y += innerHeight - contentHeight;
    else if (v & alignVCenter) y += (innerHeight - contentHeight) / 2;
    return item->mapRectToScene(QRectF(x, y, contentWidth, contentHeight));
}

/// A control a text must not run into: a button, field, box or switch, not a pane holding others.
inline bool isControl(QQuickItem* item) {
    if (!item->inherits("QQuickControl")) return false;
    // Panes and popups hold other items; scroll bars lie over what scrolls beneath them.
    for (const char* container : {"QQuickPane", "QQuickContainer", "QQuickPopupItem", "QQuickToolTip", "QQuickScrollBar",
                                  "QQuickScrollIndicator"})
        if (item->inherits(container)) return false;
    return true;
}

inline void collect(QQuickItem* item, QRectF shownArea, std::vector<PlacedText>& out,
                    std::vector<PlacedText>& controls) {
    if (!item || !item->isVisible() || item->opacity() <= 0.01) return;
    if (item->clip()) shownArea &= item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (shownArea.isEmpty()) return;
    if (isControl(item)) {
        PlacedText control;
        control.item = item;
        control.text = item->objectName().toStdString();
        control.painted = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        control.shown = control.painted & shownArea;
        if (!control.shown.isEmpty()) controls.push_back(control);
    }
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().trimmed().isEmpty() &&
        item->property("contentWidth").isValid() && item->property("contentHeight").isValid()) {
        PlacedText placed;
        placed.item = item;
        placed.text = text.toString().toStdString();
        placed.painted = paintedRect(item);
        placed.shown = placed.painted & shownArea;
        placed.elided = item->property("truncated").toBool();
        if (!placed.shown.isEmpty()) out.push_back(placed);
    }
    for (auto* child : item->childItems()) collect(child, shownArea, out, controls);
}

/// Whether `box` is seen within `area`: whole when it fits, else covering all of the area's
/// height (or width) it cannot fit into.
inline bool seenWithin(const QRectF& box, const QRectF& area) {
    constexpr double slack = 1;
    const bool rows = box.height() <= area.height() + slack
                          ? box.top() >= area.top() - slack && box.bottom() <= area.bottom() + slack
                          : box.top() <= area.top() + slack && box.bottom() >= area.bottom() - slack;
    const bool columns = box.width() <= area.width() + slack
                             ? box.left() >= area.left() - slack && box.right() <= area.right() + slack
                             : box.left() <= area.left() + slack && box.right() >= area.right() - slack;
    return rows && columns;
}

inline bool isAncestor(QQuickItem* ancestor, QQuickItem* item) {
    for (auto* at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
        if (at == ancestor) return true;
    return false;
}

}  // namespace textlayout

/// Every shown text of the window with where it is painted, and every shown control.
inline std::pair<std::vector<PlacedText>, std::vector<PlacedText>> placedTextsAndControls(QQuickWindow& window) {
    std::vector<PlacedText> texts, controls;
    textlayout::collect(window.contentItem(), QRectF(0, 0, window.width(), window.height()), texts, controls);
    return {texts, controls};
}

/// The layout's faults, one line each: texts over each other, texts cut at an edge.
inline std::vector<std::string> layoutFaults(QQuickWindow& window) {
    constexpr double slack = 1.5;  // antialiasing and rounding
    const auto [texts, controls] = placedTextsAndControls(window);
    std::vector<std::string> faults;
    const auto describe = [](const PlacedText& t) {
        std::ostringstream s;
        s << "\"" << t.text.substr(0, 60) << "\" at " << t.painted.x() << "," << t.painted.y() << " "
          << t.painted.width() << "×" << t.painted.height();
        if (!t.item->objectName().isEmpty()) s << " (" << t.item->objectName().toStdString() << ")";
        return s.str();
    };
    for (const auto& t : texts) {
        // Cut at the side of what shows it: the shown part is narrower than the painted glyphs.
        if (!t.elided && t.shown.width() + slack < t.painted.width() && t.shown.height() + slack >= t.painted.height())
            faults.push_back("cut: " + describe(t));
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const auto& a = texts[i];
            const auto& b = texts[j];
            if (textlayout::isAncestor(a.item, b.item) || textlayout::isAncestor(b.item, a.item)) continue;
            const QRectF both = a.shown & b.shown;
            if (both.width() > slack && both.height() > slack)
                faults.push_back("overlap: " + describe(a) + " and " + describe(b));
        }
    // A control's own text running past its edge.
    for (const auto& t : texts)
        for (const auto& c : controls) {
            if (!textlayout::isAncestor(c.item, t.item) || t.elided) continue;
            const QRectF inside = t.painted & c.painted;
            if (inside.width() + slack < t.painted.width() && inside.height() + slack >= t.painted.height())
                faults.push_back("cut by its control: " + describe(t) + " in " + describe(c));
        }
    // A text outside a control drawn into it.
    for (const auto& t : texts)
        for (const auto& c : controls) {
            if (textlayout::isAncestor(c.item, t.item) || textlayout::isAncestor(t.item, c.item)) continue;
            const QRectF both = t.shown & c.shown;
            if (both.width() > slack && both.height() > slack)
                faults.push_back("over a control: " + describe(t) + " and the control " + describe(c));
        }
    return faults;
}

inline void expectTidyLayout(QQuickWindow& window, const std::string& where) {
    for (const auto& fault : layoutFaults(window)) ADD_FAILURE() << where << ": " << fault;
}

}  // namespace daxel::test
