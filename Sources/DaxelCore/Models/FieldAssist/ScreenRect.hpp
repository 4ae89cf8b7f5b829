#pragma once
// A rectangle in screen points. Rectangles read through Accessibility keep Accessibility screen
// coordinates (origin at the top left of the primary screen, y growing downward); only the user
// interface converts them to window-system coordinates (origin at the bottom left, y upward).

#include "DaxelCore/Support/Coding.hpp"

#include <optional>

namespace daxel {

struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double maxX() const noexcept { return x + width; }
    constexpr double maxY() const noexcept { return y + height; }
    constexpr bool isEmpty() const noexcept { return width <= 0 || height <= 0; }

    /// The same rectangle in the other vertical coordinate system; converts both ways.
    constexpr ScreenRect flippedBetweenAXAndAppKit(double primaryScreenHeight) const noexcept {
        return ScreenRect{x, (primaryScreenHeight - y) - height, width, height};
    }

    /// The overlap of two rectangles; none when it has no positive width or height (rectangles
    /// that only touch do not intersect).
    constexpr std::optional<ScreenRect> intersection(const ScreenRect& other) const noexcept {
        const double left = x > other.x ? x : other.x;
        const double right = maxX() < other.maxX() ? maxX() : other.maxX();
        const double top = y > other.y ? y : other.y;
        const double bottom = maxY() < other.maxY() ? maxY() : other.maxY();
        if (left < right && top < bottom) return ScreenRect{left, top, right - left, bottom - top};
        return std::nullopt;
    }

    bool operator==(const ScreenRect&) const = default;
};
DAXEL_RECORD(ScreenRect, x, y, width, height)

}  // namespace daxel
