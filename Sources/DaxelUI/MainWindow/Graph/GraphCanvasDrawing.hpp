#pragma once
// Paints one render plan of the graph: plain edges in one stroke, highlighted edges in one accent
// stroke, ordinary nodes in one fill per kind and opacity tenth (faintest first), the selected,
// focused and hovered nodes one by one with their rings, then edge labels on pills and node
// labels. The plan is first turned into a short list of drawing commands whose colours are
// roles resolved when painted, so one list can be painted in either appearance.

#include "DaxelCore/GraphLayout/GraphRenderPlan.hpp"
#include "DaxelUI/MainWindow/Graph/GraphPalette.hpp"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace daxel::ui {

/// The batch key of ordinary nodes: their kind and their effective opacity in tenths.
struct ShadeKey {
    NodeKind kind = NodeKind::person;
    int opacity = 0;
    bool operator==(const ShadeKey&) const = default;
    auto operator<=>(const ShadeKey&) const = default;
};

struct GraphInk {
    enum class Role { kind, primary, secondary, accent, windowBackground };
    Role role = Role::primary;
    NodeKind kind = NodeKind::person;  ///< of `Role::kind`
    double opacity = 1;
    bool operator==(const GraphInk&) const = default;
};

/// One node's outline, as `GraphPalette::addShape` draws it.
struct GraphShapeMark {
    GraphPalette::Shape shape = GraphPalette::Shape::circle;
    QPointF center;
    double radius = 0;
};

struct GraphDrawCommand {
    enum class Op { strokePath, fillPath, fillRoundedRect, drawText };
    Op op = Op::fillPath;
    GraphInk ink;
    QPainterPath path;       ///< of strokePath and fillPath
    /// Of fillPath: shapes filled with the path, as if added to it in this order. Many small
    /// shapes are kept so rather than as one path, which painting would have to take apart.
    std::vector<GraphShapeMark> shapes;
    double lineWidth = 0;    ///< of strokePath
    /// Of strokePath: the path is stroked as one shape, so where its lines cross the ink is laid
    /// on once, not once per line.
    bool asOneShape = false;
    QRectF rect;             ///< of fillRoundedRect and drawText
    double cornerRadius = 0; ///< of fillRoundedRect
    QString text;
    QFont font;
    int alignment = 0;       ///< Qt::Alignment flags of drawText

    /// The path with the shapes added.
    QPainterPath outline() const;
};

/// What the roles are in one appearance.
struct GraphCanvasColors {
    GraphPalette::Appearance appearance = GraphPalette::Appearance::dark;
    QColor primary;
    QColor secondary;
    QColor windowBackground;
    /// The label colours of the appearance of that background (dark when none is known).
    static GraphCanvasColors forBackground(const std::optional<QColor>& windowBackground);
    QColor resolve(const GraphInk& ink) const;
};

namespace GraphCanvasDrawing {

inline constexpr double dimmingFactor = 0.45;
inline constexpr double dimmedShade = 0.3;
inline constexpr double minimumProminentRadius = 4;

/// round(opacity × (0.3 when dimmed) × 10), halves away from zero, held to 0 … 10 (0 for NaN).
int shadeBucket(double opacity, bool dimmed);
double edgeOpacity(GraphDetailLevel level, bool increasedContrast, bool dimming);
double highlightedEdgeWidth(GraphDetailLevel level);
QFont edgeLabelFont();
QFont labelFont(bool emphasized);

std::vector<GraphDrawCommand> commands(const GraphRenderPlan& plan, bool increasedContrast);
void paint(const std::vector<GraphDrawCommand>& commands, QPainter& painter, const GraphCanvasColors& colors);
/// commands() then paint(); keeps nothing between calls.
void draw(const GraphRenderPlan& plan, QPainter& painter, bool increasedContrast, const GraphCanvasColors& colors);

}  // namespace GraphCanvasDrawing

}  // namespace daxel::ui
