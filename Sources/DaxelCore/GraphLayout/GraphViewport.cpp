#include "DaxelCore/GraphLayout/GraphViewport.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace daxel {

double GraphViewport::clampScale(double scale) {
    if (!std::isfinite(scale) || !(scale > 0)) return 1;
    return std::min(std::max(scale, minimumScale), maximumScale);
}

ScreenRect GraphViewport::visibleLayoutRect() const {
    const double width = viewWidth / scale, height = viewHeight / scale;
    return ScreenRect{center.x - width * 0.5, center.y - height * 0.5, width, height};
}

GraphPoint GraphViewport::toView(GraphPoint point) const {
    return GraphPoint{(point.x - center.x) * scale + viewWidth * 0.5, (point.y - center.y) * scale + viewHeight * 0.5};
}

GraphPoint GraphViewport::toLayout(GraphPoint point) const {
    return GraphPoint{center.x + (point.x - viewWidth * 0.5) / scale, center.y + (point.y - viewHeight * 0.5) / scale};
}

void GraphViewport::zoom(double factor, GraphPoint anchor) {
    if (!std::isfinite(factor) || !(factor > 0)) return;
    const double offsetX = anchor.x - viewWidth * 0.5, offsetY = anchor.y - viewHeight * 0.5;
    const double pivotX = center.x + offsetX / scale, pivotY = center.y + offsetY / scale;
    scale = clampScale(factor * scale);
    center = GraphPoint{pivotX - offsetX / scale, pivotY - offsetY / scale};
}

void GraphViewport::pan(double dx, double dy) { center = GraphPoint{center.x - dx / scale, center.y - dy / scale}; }

GraphViewport GraphViewport::centered(GraphPoint point) const {
    GraphViewport copy = *this;
    copy.center = point;
    return copy;
}

GraphViewport GraphViewport::fitting(const ScreenRect& rect, double padding, double maximumFitScale) const {
    return fitting(rect, GraphInsets::all(padding), maximumFitScale);
}

GraphViewport GraphViewport::fitting(const ScreenRect& rect, const GraphInsets& margins, double maximumFitScale) const {
    double availableWidth = viewWidth - margins.left - margins.right;
    double availableHeight = viewHeight - margins.top - margins.bottom;
    if (!(availableWidth >= 1)) availableWidth = 1;
    if (!(availableHeight >= 1)) availableHeight = 1;
    const double scaleX = rect.width > 0 ? availableWidth / rect.width : maximumFitScale;
    const double scaleY = rect.height > 0 ? availableHeight / rect.height : maximumFitScale;
    const double fit = clampScale(std::min(std::min(scaleX, scaleY), maximumFitScale));
    // The rectangle's centre goes to the centre of the room the margins leave.
    const double shiftX = (margins.left - margins.right) * 0.5, shiftY = (margins.top - margins.bottom) * 0.5;
    return GraphViewport{GraphPoint{rect.x + rect.width * 0.5 - shiftX / fit, rect.y + rect.height * 0.5 - shiftY / fit},
                         fit, viewWidth, viewHeight};
}

namespace {

/// What the nodes take at a scale, in view points relative to the layout's origin at that scale.
struct Span {
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
};

Span spanAt(const std::vector<GraphNodeExtent>& nodes, double scale, double labelScale) {
    Span span;
    for (const auto& node : nodes) {
        const bool labelled = node.pinned || scale >= labelScale;
        const double disc = std::max(node.radius * scale, node.leastRadius);
        const double half = labelled ? std::max(disc, node.labelWidth * 0.5) : disc;
        const double x = node.center.x * scale, y = node.center.y * scale;
        span.left = std::min(span.left, x - half);
        span.right = std::max(span.right, x + half);
        span.top = std::min(span.top, y - disc);
        span.bottom = std::max(span.bottom, y + disc + (labelled ? node.labelBelow : 0));
    }
    return span;
}

}  // namespace

bool GraphViewport::showsWhole(const std::vector<GraphNodeExtent>& nodes, const GraphInsets& margins,
                               double labelScale) const {
    const Span span = spanAt(nodes, scale, labelScale);
    if (nodes.empty()) return true;
    // Where the layout's origin lands in the view.
    const double originX = viewWidth * 0.5 - center.x * scale, originY = viewHeight * 0.5 - center.y * scale;
    constexpr double slack = 0.5;
    return originX + span.left >= margins.left - slack && originX + span.right <= viewWidth - margins.right + slack &&
           originY + span.top >= margins.top - slack && originY + span.bottom <= viewHeight - margins.bottom + slack;
}

GraphViewport GraphViewport::fittingWhole(const std::vector<GraphNodeExtent>& nodes, const GraphInsets& margins,
                                          double maximumFitScale, double labelScale) const {
    const double roomWidth = viewWidth - margins.left - margins.right;
    const double roomHeight = viewHeight - margins.top - margins.bottom;
    const auto fits = [&](double s, double labels) {
        const Span span = spanAt(nodes, s, labels);
        return span.right - span.left <= roomWidth && span.bottom - span.top <= roomHeight;
    };
    // What the nodes take grows with the scale beyond a convex bound in each range where the
    // names are drawn or not, so the scales that fit make one run from the smallest up in each:
    // halving finds where it ends.
    const auto largest = [&](double low, double high, double labels) {
        if (!fits(low, labels)) return -1.0;
        if (fits(high, labels)) return high;
        for (int step = 0; step < 60; ++step) {
            const double middle = (low + high) * 0.5;
            (fits(middle, labels) ? low : high) = middle;
        }
        return low;
    };
    const double most = clampScale(maximumFitScale);
    double fit = -1;
    if (labelScale <= most) fit = largest(std::max(labelScale, minimumScale), most, labelScale);
    // Below the scale the names come from, only the discs.
    if (fit < 0) fit = largest(minimumScale, std::min(most, std::max(labelScale * (1 - 1e-9), minimumScale)), INFINITY);
    if (fit < 0) fit = minimumScale;
    const Span span = spanAt(nodes, fit, fit >= labelScale ? labelScale : INFINITY);
    if (nodes.empty()) return GraphViewport{center, fit, viewWidth, viewHeight};
    const double shiftX = (margins.left - margins.right) * 0.5, shiftY = (margins.top - margins.bottom) * 0.5;
    return GraphViewport{GraphPoint{((span.left + span.right) * 0.5 - shiftX) / fit, ((span.top + span.bottom) * 0.5 - shiftY) / fit},
                         fit, viewWidth, viewHeight};
}

CriticallyDampedSpring::CriticallyDampedSpring(double r) : response(std::isnan(r) ? 0.01 : std::max(r, 0.01)) {}

std::pair<double, double> CriticallyDampedSpring::step(double value, double velocity, double target, double dt) const {
    const double omega = 2 * std::numbers::pi / response;
    const double x = value - target;
    const double g = velocity + omega * x;
    const double decay = std::exp(-omega * dt);
    return {target + decay * (x + dt * g), decay * (velocity - dt * omega * g)};
}

ViewportAnimation::ViewportAnimation(const GraphViewport& from, const GraphViewport& to, CriticallyDampedSpring spring)
    : current_(from), target_(to), spring_(spring) {}

namespace {
bool arrived(const GraphViewport& current, const GraphViewport& target) {
    return std::abs(current.center.x - target.center.x) * current.scale < 0.25 &&
           std::abs(current.center.y - target.center.y) * current.scale < 0.25 &&
           std::abs(std::log(current.scale) - std::log(target.scale)) < 0.002;
}
}  // namespace

bool ViewportAnimation::isFinished() const { return arrived(current_, target_); }

GraphViewport ViewportAnimation::step(double dt) {
    const auto [logScale, logVelocity] =
        spring_.step(std::log(current_.scale), velocity_.logScale, std::log(target_.scale), dt);
    velocity_.logScale = logVelocity;
    const auto [x, vx] = spring_.step(current_.center.x, velocity_.x, target_.center.x, dt);
    const auto [y, vy] = spring_.step(current_.center.y, velocity_.y, target_.center.y, dt);
    velocity_.x = vx;
    velocity_.y = vy;
    current_.center = GraphPoint{x, y};
    current_.scale = GraphViewport::clampScale(std::exp(logScale));
    current_.viewWidth = target_.viewWidth;
    current_.viewHeight = target_.viewHeight;
    if (arrived(current_, target_)) {
        current_.center = target_.center;
        current_.scale = target_.scale;
    }
    return current_;
}

}  // namespace daxel
