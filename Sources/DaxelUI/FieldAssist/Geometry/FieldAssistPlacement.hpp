#pragma once
// Where Rader Ivadev's logo, its chip, the pencil and the popover go beside a focused field: the
// screen, inside or outside the field, the chip's side, the panel's rectangle, the pixel grid. Also
// whether two field descriptions are the same on-screen element. Pure.
//
// Field frames arrive in Accessibility coordinates (origin top left of the primary screen, y
// down); screens and every rectangle made here are in global coordinates (origin bottom left of
// the primary screen, y up).

#include "DaxelCore/Models/FieldAssist/FieldDescriptor.hpp"
#include "DaxelCore/Models/FieldAssist/ScreenRect.hpp"

#include <optional>
#include <vector>

namespace daxel::ui {

/// A rectangle in global coordinates, y growing upward.
struct GlobalRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    double area() const { return width * height; }
    /// Half-open: a point on the right or top edge lies outside.
    bool contains(double px, double py) const { return px >= minX() && px < maxX() && py >= minY() && py < maxY(); }
    GlobalRect united(const GlobalRect& other) const;
    /// The overlap; none when it has no positive width and height.
    std::optional<GlobalRect> intersection(const GlobalRect& other) const;
    GlobalRect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    GlobalRect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }

    bool operator==(const GlobalRect&) const = default;
};

enum class FieldAssistAnchorMode { inside, outsideTrailing, outsideLeading };
enum class FieldAssistAccessoryEdge { leading, trailing };

/// One display: its whole frame, the part not covered by panels and docks, pixels per point.
struct FieldAssistScreen {
    GlobalRect frame;
    GlobalRect visibleFrame;
    double backingScale = 1;
    bool operator==(const FieldAssistScreen&) const = default;
};

struct FieldAssistLayout {
    FieldAssistAnchorMode mode = FieldAssistAnchorMode::inside;
    GlobalRect button;
    std::optional<GlobalRect> accessory{};
    FieldAssistAccessoryEdge accessoryEdge = FieldAssistAccessoryEdge::leading;
    GlobalRect panel;
    /// The visible frame of the chosen screen, for the popover and the pencil.
    GlobalRect visibleFrame;
    bool operator==(const FieldAssistLayout&) const = default;
};

namespace FieldAssistPlacement {

struct Metrics {
    double buttonSize = 18;
    double inset = 6;
    double gap = 4;
    double minimumInsideWidth = 120;
    double firstLineHeight = 28;
    double minimumFieldHeight = 8;
    double accessorySpacing = 4;
    double panelMargin = 2;
    double popoverGap = 6;
    bool operator==(const Metrics&) const = default;
};

/// None: the logo is not shown. An accessory width of 0 or less means no accessory. The button
/// goes before the field, else after it, wherever it stays on the screen and off the label's text
/// (`label`, in Accessibility coordinates like the field); else inside the field's trailing edge.
std::optional<FieldAssistLayout> layout(const std::optional<ScreenRect>& field, double accessoryWidth,
                                        const std::vector<FieldAssistScreen>& screens, double primaryScreenHeight,
                                        const Metrics& metrics = {},
                                        const std::optional<ScreenRect>& label = std::nullopt);
GlobalRect popoverFrame(const GlobalRect& button, double height, double width, const GlobalRect& visibleFrame,
                        const Metrics& metrics = {});
GlobalRect pencilFrame(const GlobalRect& button, const GlobalRect& visibleFrame, const Metrics& metrics = {});
/// The screen whose frame holds the rectangle's centre, else the one it overlaps most (the
/// earlier on equal overlaps), else none.
std::optional<FieldAssistScreen> screen(const GlobalRect& rect, const std::vector<FieldAssistScreen>& screens);
/// The rectangle moved, never resized, into the bounds; one wider (higher) than the bounds is
/// aligned with their left (bottom) edge.
GlobalRect clamp(const GlobalRect& rect, const GlobalRect& bounds);
bool isSameElement(const FieldDescriptor& a, const FieldDescriptor& b, double tolerance);

}  // namespace FieldAssistPlacement

}  // namespace daxel::ui
