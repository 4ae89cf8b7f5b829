#pragma once
// The outline the pill and the open panel are cut to: flared at the top corners when it hangs
// from the top edge of the screen, else a rectangle with rounded corners. The path is computed
// here, as move, line and quadratic-curve elements in y-down view coordinates, and drawn by the
// views with Qt Quick's shapes.

#include <string>
#include <vector>

namespace daxel::ui {

struct PathElement {
    enum class Kind { move, line, quad, close };
    Kind kind = Kind::move;
    double x = 0, y = 0;                ///< the end point
    double controlX = 0, controlY = 0;  ///< for quad only
    bool operator==(const PathElement&) const = default;
};

struct DaxelShape {
    double topFlare = 0;
    double floatingRadius = 0;
    double bottomRadius = 0;

    /// The outline of the rectangle (x, y, width, height).
    std::vector<PathElement> path(double x, double y, double width, double height) const;
    /// The same path as SVG path data ("M x y L x y Q cx cy x y … Z").
    std::string svgPath(double x, double y, double width, double height) const;

    bool operator==(const DaxelShape&) const = default;
};

}  // namespace daxel::ui
