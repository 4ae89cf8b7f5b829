#include "DaxelUI/MainWindow/Graph/GraphCanvasDrawing.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

namespace daxel::ui {

GraphCanvasColors GraphCanvasColors::forBackground(const std::optional<QColor>& windowBackground) {
    GraphCanvasColors colors;
    colors.appearance = GraphPalette::appearance(windowBackground);
    const bool dark = colors.appearance == GraphPalette::Appearance::dark;
    colors.primary = dark ? QColor::fromRgbF(1, 1, 1, 0.85f) : QColor::fromRgbF(0, 0, 0, 0.85f);
    colors.secondary = dark ? QColor::fromRgbF(1, 1, 1, 0.55f) : QColor::fromRgbF(0, 0, 0, 0.5f);
    if (windowBackground && windowBackground->isValid()) colors.windowBackground = *windowBackground;
    else colors.windowBackground = QColor::fromRgbF(0.196f, 0.196f, 0.196f);
    return colors;
}

QColor GraphCanvasColors::resolve(const GraphInk& ink) const {
    QColor base;
    switch (ink.role) {
        case GraphInk::Role::kind: base = GraphPalette::qColor(GraphPalette::color(ink.kind, appearance)); break;
        case GraphInk::Role::primary: base = primary; break;
        case GraphInk::Role::secondary: base = secondary; break;
        case GraphInk::Role::accent: base = GraphPalette::qColor(DaxelTheme::accent); break;
        case GraphInk::Role::windowBackground: base = windowBackground; break;
    }
    base.setAlphaF(static_cast<float>(base.alphaF() * std::clamp(ink.opacity, 0.0, 1.0)));
    return base;
}

namespace GraphCanvasDrawing {

namespace {

QPointF graphQPoint(GraphPoint p) { return QPointF(p.x, p.y); }
QRectF graphQRect(const ScreenRect& r) { return QRectF(r.x, r.y, r.width, r.height); }

GraphInk graphKindInk(NodeKind kind, double opacity) { return GraphInk{GraphInk::Role::kind, kind, opacity}; }
GraphInk graphRoleInk(GraphInk::Role role, double opacity = 1) { return GraphInk{role, NodeKind::person, opacity}; }

GraphDrawCommand strokeCommand(QPainterPath path, GraphInk ink, double width) {
    GraphDrawCommand c;
    c.op = GraphDrawCommand::Op::strokePath;
    c.path = std::move(path);
    c.ink = ink;
    c.lineWidth = width;
    return c;
}

GraphDrawCommand fillCommand(QPainterPath path, GraphInk ink) {
    GraphDrawCommand c;
    c.op = GraphDrawCommand::Op::fillPath;
    c.path = std::move(path);
    c.ink = ink;
    return c;
}

GraphDrawCommand roundedRectCommand(QRectF rect, double radius, GraphInk ink) {
    GraphDrawCommand c;
    c.op = GraphDrawCommand::Op::fillRoundedRect;
    c.rect = rect;
    c.cornerRadius = radius;
    c.ink = ink;
    return c;
}

GraphDrawCommand textCommand(QString string, QRectF rect, QFont font, int alignment, GraphInk ink) {
    GraphDrawCommand c;
    c.op = GraphDrawCommand::Op::drawText;
    c.text = std::move(string);
    c.rect = rect;
    c.font = std::move(font);
    c.alignment = alignment;
    c.ink = ink;
    return c;
}

}  // namespace

int shadeBucket(double opacity, bool dimmed) {
    const double level = std::round(opacity * (dimmed ? dimmedShade : 1.0) * 10);
    if (!(level > 0)) return 0;
    return static_cast<int>(std::min(level, 10.0));
}

double edgeOpacity(GraphDetailLevel level, bool increasedContrast, bool dimming) {
    const double base = GraphDetailLevels::edgeOpacity(level) * (increasedContrast ? 1.6 : 1.0);
    return std::min(base * (dimming ? dimmingFactor : 1.0), 1.0);
}

double highlightedEdgeWidth(GraphDetailLevel level) {
    switch (level) {
        case GraphDetailLevel::overview: return 1.2;
        case GraphDetailLevel::standard: return 1.28;
        case GraphDetailLevel::detailed: break;
    }
    return 1.6;
}

QFont edgeLabelFont() {
    QFont font;
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    return font;
}

QFont labelFont(bool emphasized) {
    QFont font;
    font.setPixelSize(11);
    font.setWeight(emphasized ? QFont::DemiBold : QFont::Normal);
    return font;
}

std::vector<GraphDrawCommand> commands(const GraphRenderPlan& plan, bool increasedContrast) {
    std::vector<GraphDrawCommand> out;
    const bool dimming = std::any_of(plan.nodes.begin(), plan.nodes.end(), [](const auto& n) { return n.isDimmed; });

    QPainterPath plain;
    QPainterPath highlighted;
    for (const auto& edge : plan.edges) {
        QPainterPath& path = edge.isHighlighted ? highlighted : plain;
        path.moveTo(graphQPoint(edge.from));
        path.lineTo(graphQPoint(edge.to));
    }
    if (!plain.isEmpty()) {
        out.push_back(strokeCommand(std::move(plain), graphRoleInk(GraphInk::Role::primary, edgeOpacity(plan.level, increasedContrast, dimming)),
                             GraphDetailLevels::edgeLineWidth(plan.level)));
        out.back().asOneShape = true;
    }
    if (!highlighted.isEmpty())
        out.push_back(strokeCommand(std::move(highlighted), graphRoleInk(GraphInk::Role::accent, increasedContrast ? 1.0 : 0.85),
                             highlightedEdgeWidth(plan.level)));

    std::map<ShadeKey, QPainterPath> batches;
    std::vector<const GraphRenderPlan::NodeMark*> prominent;
    for (const auto& node : plan.nodes) {
        if (node.isSelected || node.isHovered || node.isFocus) {
            prominent.push_back(&node);
            continue;
        }
        GraphPalette::addShape(batches[ShadeKey{node.kind, shadeBucket(node.opacity, node.isDimmed)}],
                               GraphPalette::shape(node.kind), graphQPoint(node.center), node.radius);
    }
    std::vector<std::pair<ShadeKey, QPainterPath*>> ordered;
    for (auto& [key, path] : batches) ordered.emplace_back(key, &path);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first.opacity < b.first.opacity; });
    for (auto& [key, path] : ordered) out.push_back(fillCommand(std::move(*path), graphKindInk(key.kind, key.opacity / 10.0)));

    for (const auto* node : prominent) {
        const double e = std::max(node->radius, minimumProminentRadius);
        const auto shape = GraphPalette::shape(node->kind);
        out.push_back(fillCommand(GraphPalette::path(shape, graphQPoint(node->center), e), graphKindInk(node->kind, 1)));
        if (node->isSelected)
            out.push_back(strokeCommand(GraphPalette::path(shape, graphQPoint(node->center), e + 3), graphRoleInk(GraphInk::Role::primary), 2));
        else if (node->isFocus)
            out.push_back(strokeCommand(GraphPalette::path(shape, graphQPoint(node->center), e + 3), graphRoleInk(GraphInk::Role::accent), 1.5));
        else
            out.push_back(strokeCommand(GraphPalette::path(shape, graphQPoint(node->center), e + 2.5),
                                 graphRoleInk(GraphInk::Role::primary, 0.6), 1.2));
    }

    const QFont edgeFont = edgeLabelFont();
    const QFontMetricsF edgeMetrics(edgeFont);
    for (const auto& label : plan.edgeLabels) {
        const QString string = QString::fromStdString(label.text);
        const QSizeF measured = edgeMetrics.boundingRect(QRectF(0, 0, 160, 20), Qt::AlignCenter, string).size();
        const double w = std::min(measured.width(), 160.0);
        const double h = std::min(measured.height(), 20.0);
        const QRectF pill(label.position.x - w / 2 - 5, label.position.y - h / 2 - 2, w + 10, h + 4);
        out.push_back(roundedRectCommand(pill, pill.height() / 2, graphRoleInk(GraphInk::Role::windowBackground, 0.85)));
        out.push_back(textCommand(string, pill.adjusted(5, 2, -5, -2), edgeFont, Qt::AlignCenter,
                           graphRoleInk(GraphInk::Role::secondary)));
    }

    for (const auto& label : plan.labels) {
        const QString string = QString::fromStdString(label.text);
        const QRectF frame = graphQRect(label.frame);
        if (label.isEmphasized) {
            const QFont font = labelFont(true);
            const double w = std::min(QFontMetricsF(font).horizontalAdvance(string), 220.0);
            const double midX = frame.center().x();
            out.push_back(roundedRectCommand(QRectF(midX - w / 2 - 5, frame.top() - 1, w + 10, frame.height() + 2), 5,
                                      graphRoleInk(GraphInk::Role::windowBackground, 0.9)));
            out.push_back(textCommand(string, QRectF(midX - w / 2, frame.top(), w, frame.height()), font,
                               (Qt::AlignHCenter | Qt::AlignTop).toInt(), graphRoleInk(GraphInk::Role::primary)));
        } else {
            out.push_back(textCommand(string, frame, labelFont(false), (Qt::AlignHCenter | Qt::AlignTop).toInt(),
                               graphRoleInk(dimming ? GraphInk::Role::secondary : GraphInk::Role::primary)));
        }
    }
    return out;
}

namespace {

/// Strokes the path in the pen's colour made opaque into a layer the size of the device, then
/// lays the layer on at the colour's opacity: crossings are inked once, and the raster engine
/// draws thin opaque lines far faster than translucent ones.
void strokeAsOneShape(QPainter& painter, const QPainterPath& path, QPen pen) {
    QPaintDevice* device = painter.device();
    const double opacity = pen.color().alphaF();
    if (!device || device->width() <= 0 || device->height() <= 0 || !(opacity > 0)) return;
    QImage layer(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(device->devicePixelRatioF());
    layer.fill(Qt::transparent);
    QColor opaque = pen.color();
    opaque.setAlphaF(1);
    pen.setColor(opaque);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setWorldTransform(painter.worldTransform());
        layerPainter.strokePath(path, pen);
    }
    painter.save();
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

/// Fills an opaque path one closed shape at a time. Opaque shapes cover each other, so the pixels
/// are those of one fill of the whole path, but the raster engine scans each small shape alone
/// instead of one path spread over the whole view, several times faster.
void fillShapeByShape(QPainter& painter, const QPainterPath& path, const QColor& color) {
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    const auto flush = [&] {
        if (shape.isEmpty()) return;
        painter.fillPath(shape, color);
        shape.clear();
        shape.setFillRule(Qt::WindingFill);
    };
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
            case QPainterPath::MoveToElement:
                flush();
                shape.moveTo(e);
                break;
            case QPainterPath::LineToElement: shape.lineTo(e); break;
            case QPainterPath::CurveToElement:
                if (i + 2 < count) {
                    shape.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                    i += 2;
                }
                break;
            case QPainterPath::CurveToDataElement: break;
        }
    }
    flush();
}

}  // namespace

void paint(const std::vector<GraphDrawCommand>& commands, QPainter& painter, const GraphCanvasColors& colors) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const auto& c : commands) {
        const QColor color = colors.resolve(c.ink);
        switch (c.op) {
            case GraphDrawCommand::Op::strokePath: {
                QPen pen(color, c.lineWidth);
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
                if (c.asOneShape) strokeAsOneShape(painter, c.path, pen);
                else painter.strokePath(c.path, pen);
                break;
            }
            case GraphDrawCommand::Op::fillPath: {
                if (color.alpha() == 255 && painter.opacity() >= 1) {
                    fillShapeByShape(painter, c.path, color);
                    break;
                }
                QPainterPath path = c.path;
                path.setFillRule(Qt::WindingFill);
                painter.fillPath(path, color);
                break;
            }
            case GraphDrawCommand::Op::fillRoundedRect: {
                QPainterPath path;
                path.addRoundedRect(c.rect, c.cornerRadius, c.cornerRadius);
                painter.fillPath(path, color);
                break;
            }
            case GraphDrawCommand::Op::drawText: {
                painter.setFont(c.font);
                painter.setPen(color);
                painter.save();
                painter.setClipRect(c.rect);
                painter.drawText(c.rect, c.alignment, QFontMetricsF(c.font).elidedText(c.text, Qt::ElideRight, c.rect.width() + 0.5));
                painter.restore();
                break;
            }
        }
    }
    painter.restore();
}

void draw(const GraphRenderPlan& plan, QPainter& painter, bool increasedContrast, const GraphCanvasColors& colors) {
    paint(commands(plan, increasedContrast), painter, colors);
}

}  // namespace GraphCanvasDrawing

}  // namespace daxel::ui
