#pragma once
// The camera of the Graph section: which layout point sits at the canvas centre at what scale,
// conversions between layout and view coordinates, zooming about a point, panning, fitting a
// rectangle; and a critically damped spring that animates one viewport toward another.

#include <utility>
#include <vector>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

namespace daxel {

/// Margins along each edge of the view, in view points.
struct GraphInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    static GraphInsets all(double margin) { return {margin, margin, margin, margin}; }
    bool operator==(const GraphInsets&) const = default;
};

/// What a node draws round its centre: its disc, whose radius is in layout units (drawn at the
/// view's scale, never under `leastRadius` points), and its name centred under the disc, in view
/// points (drawn at the same size at every scale, from `GraphViewport::fittingWhole`'s label
/// scale up).
struct GraphNodeExtent {
    GraphPoint center;
    double radius = 0;
    double leastRadius = 0;
    double labelWidth = 0;
    double labelBelow = 0;  ///< what the name takes under the disc's edge, gap included
    bool pinned = false;    ///< named at every scale (the selected or focused node)
    bool operator==(const GraphNodeExtent&) const = default;
};

struct GraphViewport {
    static constexpr double minimumScale = 0.01;
    static constexpr double maximumScale = 6;

    GraphPoint center;
    double scale = 1;  ///< view points per layout unit
    double viewWidth = 0;
    double viewHeight = 0;

    GraphViewport() = default;
    GraphViewport(GraphPoint center, double scale, double viewWidth, double viewHeight)
        : center(center), scale(clampScale(scale)), viewWidth(viewWidth), viewHeight(viewHeight) {}

    /// A finite positive scale held to 0.01 … 6; anything else gives 1.
    static double clampScale(double scale);

    ScreenRect visibleLayoutRect() const;
    GraphPoint toView(GraphPoint point) const;
    GraphPoint toLayout(GraphPoint point) const;
    /// Changes the scale by `factor` keeping the layout point under `anchor` (view coordinates)
    /// where it is; a factor that is not finite and positive changes nothing.
    void zoom(double factor, GraphPoint anchor);
    /// The content follows a drag of (dx, dy) view points.
    void pan(double dx, double dy);
    GraphViewport centered(GraphPoint point) const;
    /// Shows the layout rectangle whole with `padding` points of margin, zoomed in at most to
    /// `maximumFitScale`.
    GraphViewport fitting(const ScreenRect& rect, double padding, double maximumFitScale) const;
    /// Shows the layout rectangle whole inside the view less the margins, centred in what they
    /// leave, zoomed in at most to `maximumFitScale`.
    GraphViewport fitting(const ScreenRect& rect, const GraphInsets& margins, double maximumFitScale) const;
    /// Whether every node shows whole, disc and name, inside the view less the margins; names
    /// are drawn from `labelScale` up.
    bool showsWhole(const std::vector<GraphNodeExtent>& nodes, const GraphInsets& margins, double labelScale) const;
    /// The largest scale, at most `maximumFitScale`, at which every node shows whole inside the
    /// view less the margins, what they take centred in the room left; the smallest scale when
    /// none does.
    GraphViewport fittingWhole(const std::vector<GraphNodeExtent>& nodes, const GraphInsets& margins,
                               double maximumFitScale, double labelScale) const;

    bool operator==(const GraphViewport&) const = default;
};

struct CriticallyDampedSpring {
    double response = 0.01;  ///< seconds: the period of the undamped oscillation, at least 0.01

    explicit CriticallyDampedSpring(double response);

    /// The exact critically damped motion over dt seconds: (new value, new velocity).
    std::pair<double, double> step(double value, double velocity, double target, double dt) const;
    bool operator==(const CriticallyDampedSpring&) const = default;
};

class ViewportAnimation {
public:
    struct Velocity {
        double x = 0;
        double y = 0;
        double logScale = 0;
        bool operator==(const Velocity&) const = default;
    };

    ViewportAnimation(const GraphViewport& from, const GraphViewport& to, CriticallyDampedSpring spring);

    const GraphViewport& current() const { return current_; }
    const GraphViewport& target() const { return target_; }
    const Velocity& velocity() const { return velocity_; }
    const CriticallyDampedSpring& spring() const { return spring_; }

    /// A new destination; the current state and velocity carry on.
    void retarget(const GraphViewport& target) { target_ = target; }
    /// Within a quarter view point of the target centre on both axes and 0.002 of its log scale.
    bool isFinished() const;
    /// Advances dt seconds (centre per axis, scale on its logarithm) and snaps onto the target on arrival.
    GraphViewport step(double dt);

private:
    GraphViewport current_;
    GraphViewport target_;
    Velocity velocity_;
    CriticallyDampedSpring spring_;
};

}  // namespace daxel
