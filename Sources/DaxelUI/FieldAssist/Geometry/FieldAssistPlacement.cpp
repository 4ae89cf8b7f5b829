#include "DaxelUI/FieldAssist/Geometry/FieldAssistPlacement.hpp"

#include <algorithm>
#include <cmath>

namespace daxel::ui {

GlobalRect GlobalRect::united(const GlobalRect& other) const {
    const double left = std::min(minX(), other.minX());
    const double bottom = std::min(minY(), other.minY());
    return {left, bottom, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - bottom};
}

std::optional<GlobalRect> GlobalRect::intersection(const GlobalRect& other) const {
    const double left = std::max(minX(), other.minX());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::max(minY(), other.minY());
    const double top = std::min(maxY(), other.maxY());
    if (left < right && bottom < top) return GlobalRect{left, bottom, right - left, top - bottom};
    return std::nullopt;
}

namespace FieldAssistPlacement {

namespace {

double clampAxis(double origin, double length, double boundsMin, double boundsMax) {
    if (length <= boundsMax - boundsMin) return std::min(std::max(origin, boundsMin), boundsMax - length);
    return boundsMin;
}

/// Moves the origin onto the screen's pixel grid; halves round away from zero.
GlobalRect aligned(const GlobalRect& rect, double scale) {
    if (!(scale > 0)) return rect;
    return {std::round(rect.x * scale) / scale, std::round(rect.y * scale) / scale, rect.width, rect.height};
}

}  // namespace

GlobalRect clamp(const GlobalRect& rect, const GlobalRect& bounds) {
    return {clampAxis(rect.x, rect.width, bounds.minX(), bounds.maxX()),
            clampAxis(rect.y, rect.height, bounds.minY(), bounds.maxY()), rect.width, rect.height};
}

std::optional<FieldAssistScreen> screen(const GlobalRect& rect, const std::vector<FieldAssistScreen>& screens) {
    for (const auto& s : screens)
        if (s.frame.contains(rect.midX(), rect.midY())) return s;
    const FieldAssistScreen* best = nullptr;
    double bestArea = 0;
    for (const auto& s : screens) {
        auto overlap = s.frame.intersection(rect);
        if (!overlap) continue;
        if (!best || overlap->area() > bestArea) {
            best = &s;
            bestArea = overlap->area();
        }
    }
    if (best) return *best;
    return std::nullopt;
}

std::optional<FieldAssistLayout> layout(const std::optional<ScreenRect>& field, double accessoryWidth,
                                        const std::vector<FieldAssistScreen>& screens, double primaryScreenHeight,
                                        const Metrics& m, const std::optional<ScreenRect>& label) {
    if (!field || !(field->width > 0) || !(field->height > 0) || field->height < m.minimumFieldHeight)
        return std::nullopt;
    const ScreenRect flipped = field->flippedBetweenAXAndAppKit(primaryScreenHeight);
    const GlobalRect f{flipped.x, flipped.y, flipped.width, flipped.height};
    const auto chosen = screen(f, screens);
    if (!chosen) return std::nullopt;
    const GlobalRect v = chosen->visibleFrame;
    std::optional<GlobalRect> labelRect;
    if (label && label->width > 0 && label->height > 0) {
        const ScreenRect l = label->flippedBetweenAXAndAppKit(primaryScreenHeight);
        labelRect = GlobalRect{l.x, l.y, l.width, l.height};
    }
    // Nothing drawn beside the field may cover its label's text.
    const auto clearOfLabel = [&](const GlobalRect& r) { return !labelRect || !r.intersection(*labelRect); };

    const double line = std::min(f.height, m.firstLineHeight);
    const double y = f.maxY() - line / 2 - m.buttonSize / 2;
    const double leading = f.minX() - m.gap - m.buttonSize;
    const double trailing = f.maxX() + m.gap;

    // Beside the field where the button and its chip cover neither the field's text nor its
    // label, before it first; where only the button finds such a place, there; else inside the
    // field at its trailing edge, away from where its text begins.
    const double chip = accessoryWidth > 0 ? m.accessorySpacing + accessoryWidth : 0;
    const auto fitsBefore = [&](double extra) {
        return v.minX() <= leading - extra && clearOfLabel({leading - extra, y, m.buttonSize + extra, m.buttonSize});
    };
    const auto fitsAfter = [&](double extra) {
        return trailing + m.buttonSize + extra <= v.maxX() && clearOfLabel({trailing, y, m.buttonSize + extra, m.buttonSize});
    };
    FieldAssistAnchorMode mode;
    double x;
    if (fitsBefore(chip) || (!fitsAfter(chip) && fitsBefore(0))) {
        mode = FieldAssistAnchorMode::outsideLeading;
        x = leading;
    } else if (fitsAfter(0)) {
        mode = FieldAssistAnchorMode::outsideTrailing;
        x = trailing;
    } else {
        mode = FieldAssistAnchorMode::inside;
        x = std::max(f.minX(), f.maxX() - m.inset - m.buttonSize);
    }
    GlobalRect button = clamp({x, y, m.buttonSize, m.buttonSize}, v);

    std::optional<GlobalRect> accessory;
    FieldAssistAccessoryEdge edge =
        mode == FieldAssistAnchorMode::outsideLeading ? FieldAssistAccessoryEdge::leading : FieldAssistAccessoryEdge::trailing;
    if (accessoryWidth > 0) {
        const double w = accessoryWidth;
        const double before = button.minX() - m.accessorySpacing - w;
        const double after = button.maxX() + m.accessorySpacing;
        bool onLeading;
        if (mode == FieldAssistAnchorMode::outsideLeading)
            onLeading = before >= v.minX() && clearOfLabel({before, button.y, w, m.buttonSize});
        else
            onLeading = !(after + w <= v.maxX());
        edge = onLeading ? FieldAssistAccessoryEdge::leading : FieldAssistAccessoryEdge::trailing;
        accessory = GlobalRect{onLeading ? before : after, button.y, w, m.buttonSize};
    }

    // The button and its chip move into the screen together, once.
    const GlobalRect group = accessory ? button.united(*accessory) : button;
    const GlobalRect kept = clamp(group, v);
    const double dx = kept.x - group.x;
    const double dy = kept.y - group.y;
    button = aligned(button.offsetBy(dx, dy), chosen->backingScale);
    if (accessory) accessory = aligned(accessory->offsetBy(dx, dy), chosen->backingScale);

    const GlobalRect carried = accessory ? button.united(*accessory) : button;
    const GlobalRect panel = carried.insetBy(-m.panelMargin, -m.panelMargin);
    return FieldAssistLayout{mode, button, accessory, edge, panel, v};
}

GlobalRect popoverFrame(const GlobalRect& button, double height, double width, const GlobalRect& v, const Metrics& m) {
    double y = button.minY() - m.popoverGap - height;
    if (y < v.minY()) {
        y = button.maxY() + m.popoverGap;
        if (y + height > v.maxY()) y = v.minY();
    }
    const double x = std::min(std::max(button.minX(), v.minX()), v.maxX() - width);
    y = std::min(std::max(y, v.minY()), v.maxY() - height);
    return {x, y, width, height};
}

GlobalRect pencilFrame(const GlobalRect& button, const GlobalRect& v, const Metrics& m) {
    return clamp({button.midX() - m.buttonSize / 2, button.maxY() + 3, m.buttonSize, m.buttonSize}, v);
}

bool isSameElement(const FieldDescriptor& a, const FieldDescriptor& b, double tolerance) {
    if (a.id == b.id) return true;
    if (a.app.bundleID != b.app.bundleID || a.app.processID != b.app.processID || a.role != b.role ||
        a.label != b.label || a.domIdentifier != b.domIdentifier || a.placeholder != b.placeholder)
        return false;
    if (!a.frame && !b.frame) return true;
    if (!a.frame || !b.frame) return false;
    auto near = [tolerance](double p, double q) { return std::abs(p - q) <= tolerance; };
    return near(a.frame->x, b.frame->x) && near(a.frame->y, b.frame->y) && near(a.frame->width, b.frame->width) &&
           near(a.frame->height, b.frame->height);
}

}  // namespace FieldAssistPlacement

}  // namespace daxel::ui
