#pragma once
// One colour and one shape per entity kind, the same on the graph canvas and beside text. The
// light colours are the dark ones at 0.62 of every component; the dark column is used when the
// window background is dark or not known.

#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelUI/Views/Shared/DaxelTheme.hpp"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace daxel::ui::GraphPalette {

enum class Shape { circle, roundedSquare, diamond };
enum class Appearance { light, dark };

Shape shape(NodeKind kind);
ThemeColor color(NodeKind kind, Appearance appearance);
/// Dark for a dark background (lightness below one half) and when there is none.
Appearance appearance(const std::optional<QColor>& windowBackground);
QColor qColor(const ThemeColor& color, double opacity = 1);

/// The outline around `center`: the inscribed circle; the square inset by 0.1 r with corners of
/// 0.35 r; or the diamond with its points 1.12 r from the centre.
void addShape(QPainterPath& path, Shape shape, QPointF center, double radius);
QPainterPath path(Shape shape, QPointF center, double radius);
/// The smallest rectangle holding that outline.
QRectF bounds(Shape shape, QPointF center, double radius);

}  // namespace daxel::ui::GraphPalette
