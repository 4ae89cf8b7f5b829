#include "DaxelUI/MainWindow/Graph/GraphPalette.hpp"

#include <array>

namespace daxel::ui::GraphPalette {

namespace {

struct GraphKindLook {
    NodeKind kind;
    Shape shape;
    ThemeColor dark;
};

constexpr std::array<GraphKindLook, 12> graphKindLooks{{
    {NodeKind::person, Shape::circle, {0.49, 0.67, 0.98, 1}},
    {NodeKind::organization, Shape::roundedSquare, {0.65, 0.60, 0.96, 1}},
    {NodeKind::project, Shape::roundedSquare, {0.36, 0.78, 0.68, 1}},
    {NodeKind::conversation, Shape::circle, {0.62, 0.68, 0.76, 1}},
    {NodeKind::event, Shape::diamond, {0.93, 0.75, 0.40, 1}},
    {NodeKind::decision, Shape::diamond, {0.96, 0.55, 0.52, 1}},
    {NodeKind::commitment, Shape::diamond, {0.96, 0.64, 0.36, 1}},
    {NodeKind::preference, Shape::circle, {0.82, 0.58, 0.88, 1}},
    {NodeKind::topic, Shape::circle, {0.58, 0.80, 0.47, 1}},
    {NodeKind::document, Shape::roundedSquare, {0.84, 0.74, 0.57, 1}},
    {NodeKind::website, Shape::roundedSquare, {0.44, 0.76, 0.88, 1}},
    {NodeKind::styleProfile, Shape::circle, {0.72, 0.72, 0.74, 1}},
}};

const GraphKindLook& graphKindLook(NodeKind kind) {
    for (const auto& entry : graphKindLooks)
        if (entry.kind == kind) return entry;
    return graphKindLooks.back();
}

constexpr double graphLightFactor = 0.62;

}  // namespace

Shape shape(NodeKind kind) { return graphKindLook(kind).shape; }

ThemeColor color(NodeKind kind, Appearance appearance) {
    const ThemeColor dark = graphKindLook(kind).dark;
    if (appearance == Appearance::dark) return dark;
    return ThemeColor{dark.red * graphLightFactor, dark.green * graphLightFactor, dark.blue * graphLightFactor, 1};
}

Appearance appearance(const std::optional<QColor>& windowBackground) {
    if (!windowBackground || !windowBackground->isValid()) return Appearance::dark;
    return windowBackground->lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

QColor qColor(const ThemeColor& color, double opacity) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity * opacity));
}

void addShape(QPainterPath& path, Shape shape, QPointF center, double radius) {
    const double cx = center.x();
    const double cy = center.y();
    const double r = radius;
    switch (shape) {
        case Shape::circle: path.addEllipse(QRectF(cx - r, cy - r, 2 * r, 2 * r)); return;
        case Shape::roundedSquare: {
            const double inset = 0.1 * r;
            path.addRoundedRect(QRectF(cx - r + inset, cy - r + inset, 2 * r - 2 * inset, 2 * r - 2 * inset), 0.35 * r,
                                0.35 * r);
            return;
        }
        case Shape::diamond: {
            const double d = 1.12 * r;
            path.moveTo(cx, cy - d);
            path.lineTo(cx + d, cy);
            path.lineTo(cx, cy + d);
            path.lineTo(cx - d, cy);
            path.closeSubpath();
            return;
        }
    }
}

QRectF bounds(Shape shape, QPointF center, double radius) {
    double half = radius;
    switch (shape) {
        case Shape::circle: break;
        case Shape::roundedSquare: half = radius - 0.1 * radius; break;
        case Shape::diamond: half = 1.12 * radius; break;
    }
    return QRectF(center.x() - half, center.y() - half, 2 * half, 2 * half);
}

QPainterPath path(Shape shape, QPointF center, double radius) {
    QPainterPath out;
    addShape(out, shape, center, radius);
    return out;
}

}  // namespace daxel::ui::GraphPalette
