#include "DaxelUI/MainWindow/Graph/GraphCanvasDrawing.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <map>
#include <tuple>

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

QPainterPath GraphDrawCommand::outline() const {
    QPainterPath out = path;
    for (const auto& mark : shapes) GraphPalette::addShape(out, mark.shape, mark.center, mark.radius);
    return out;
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

    std::map<ShadeKey, std::vector<GraphShapeMark>> batches;
    std::vector<const GraphRenderPlan::NodeMark*> prominent;
    for (const auto& node : plan.nodes) {
        if (node.isSelected || node.isHovered || node.isFocus) {
            prominent.push_back(&node);
            continue;
        }
        batches[ShadeKey{node.kind, shadeBucket(node.opacity, node.isDimmed)}].push_back(
            GraphShapeMark{GraphPalette::shape(node.kind), graphQPoint(node.center), node.radius});
    }
    std::vector<std::pair<ShadeKey, std::vector<GraphShapeMark>*>> ordered;
    for (auto& [key, shapes] : batches) ordered.emplace_back(key, &shapes);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first.opacity < b.first.opacity; });
    for (auto& [key, shapes] : ordered) {
        out.push_back(fillCommand(QPainterPath(), graphKindInk(key.kind, key.opacity / 10.0)));
        out.back().shapes = std::move(*shapes);
    }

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

/// Thin lines (at most one device pixel wide) ink a coverage layer the way the raster engine's
/// cosmetic stroker does: each step along the major axis shares the line's weight between the two
/// pixels nearest it, the ends weighted by how much of their pixel they cover. A crossing adds its
/// coverage as opaque ink laid over opaque ink would, so it is inked once.
class ThinLineLayer {
public:
    ThinLineLayer(QRect bounds, double weight)
        : bounds_(bounds), stride_(bounds.width() + 2 * pad), weight_(std::clamp(weight, 0.0, 1.0)),
          coverage_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(bounds.height() + 2 * pad), 0) {}

    void addLine(QPointF from, QPointF to) {
        from -= QPointF(bounds_.topLeft());
        to -= QPointF(bounds_.topLeft());
        if (!clip(from, to)) return;
        const double dx = to.x() - from.x();
        const double dy = to.y() - from.y();
        if (std::abs(dx) >= std::abs(dy)) addMajor<true>(from.x(), from.y(), to.x(), to.y());
        else addMajor<false>(from.y(), from.x(), to.y(), to.x());
    }

    /// The layer in `color` at `opacity`, premultiplied, covering `bounds`.
    QImage image(const QColor& color, double opacity) const {
        std::array<QRgb, 256> shades{};
        for (int c = 0; c < 256; ++c) {
            QColor shade = color;
            shade.setAlphaF(static_cast<float>(c / 255.0 * opacity));
            shades[static_cast<std::size_t>(c)] = qPremultiply(shade.rgba());
        }
        // Every cell is looked up, bare ones too (their shade is transparent): a test per cell
        // would be mispredicted wherever lines are dense.
        QImage out(bounds_.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < bounds_.height(); ++y) {
            const std::uint8_t* source = &coverage_[index(0, y)];
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < bounds_.width(); ++x) row[x] = shades[source[x]];
        }
        return out;
    }

private:
    /// Cells kept around the layer, so that steps near its edges need no checks.
    static constexpr int pad = 3;

    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y + pad) * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(x + pad);
    }

    /// Keeps the part of the line within a pixel of the layer (false when none is left).
    bool clip(QPointF& from, QPointF& to) const {
        const double right = bounds_.width() + 1.0, bottom = bounds_.height() + 1.0;
        const double dx = to.x() - from.x(), dy = to.y() - from.y();
        if (!std::isfinite(from.x()) || !std::isfinite(from.y()) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
        double t0 = 0, t1 = 1;
        const auto edge = [&](double p, double q) {
            if (p == 0) return q >= 0;
            const double t = q / p;
            if (p < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            return t0 <= t1;
        };
        if (!edge(-dx, from.x() + 1) || !edge(dx, right - from.x()) || !edge(-dy, from.y() + 1) || !edge(dy, bottom - from.y()))
            return false;
        const QPointF start = from;
        from = start + QPointF(dx, dy) * t0;
        to = start + QPointF(dx, dy) * t1;
        return true;
    }

    /// Steps along the major coordinate `a`, the minor `b` following the line; a step of `a`
    /// moves along a row when `alongRows` (else down a column), one of `b` across. Pixel i spans
    /// [i, i + 1).
    template <bool alongRows>
    void addMajor(double a0, double b0, double a1, double b1) {
        const int alongStep = alongRows ? 1 : stride_;
        const int acrossStep = alongRows ? stride_ : 1;
        const std::uint8_t* ink = inkTable();
        if (a0 > a1) {
            std::swap(a0, a1);
            std::swap(b0, b1);
        }
        if (!(a1 > a0)) return;
        const double slope = (b1 - b0) / (a1 - a0);
        const int first = static_cast<int>(std::floor(a0));
        const int last = static_cast<int>(std::floor(a1));
        // The end pixels, weighted by the part of them the line covers.
        const auto end = [&](int i) {
            const double lo = std::max(a0, static_cast<double>(i));
            const double hi = std::min(a1, static_cast<double>(i + 1));
            if (!(hi > lo)) return;
            const double b = b0 + ((lo + hi) * 0.5 - a0) * slope - 0.5;
            const double j = std::floor(b);
            const int w = static_cast<int>(weight_ * (hi - lo) * 255 + 0.5);
            const int near = static_cast<int>((b - j) * w + 0.5);
            std::uint8_t* cell = cellAt(i, static_cast<int>(j), alongStep, acrossStep);
            blend(ink, cell[0], w - near);
            blend(ink, cell[acrossStep], near);
        };
        end(first);
        if (last == first) return;
        end(last);
        // The pixels between, in 16.16 fixed point.
        const int w = static_cast<int>(weight_ * 255 + 0.5);
        auto b = static_cast<std::int64_t>(std::llround((b0 + (first + 1.5 - a0) * slope - 0.5) * 65536));
        const auto step = static_cast<std::int64_t>(std::llround(slope * 65536));
        std::uint8_t* column = cellAt(first + 1, 0, alongStep, acrossStep);
        for (int i = first + 1; i < last; ++i, b += step, column += alongStep) {
            const int near = static_cast<int>(((b >> 8) & 255) * w + 128) >> 8;
            std::uint8_t* cell = column + static_cast<std::ptrdiff_t>(b >> 16) * acrossStep;
            blend(ink, cell[0], w - near);
            blend(ink, cell[acrossStep], near);
        }
    }

    std::uint8_t* cellAt(int along, int across, int alongStep, int acrossStep) {
        return coverage_.data() + static_cast<std::ptrdiff_t>(pad) * (stride_ + 1) +
               static_cast<std::ptrdiff_t>(along) * alongStep + static_cast<std::ptrdiff_t>(across) * acrossStep;
    }

    /// Opaque ink of coverage `c` laid over the cell's coverage `a`.
    static std::uint8_t laidOver(unsigned a, unsigned c) {
        return static_cast<std::uint8_t>(a + ((255 - a) * c + 127) / 255);
    }

    /// `laidOver` of every pair, coverage of the cell in the high byte: the steps look it up.
    static const std::uint8_t* inkTable() {
        static const auto table = [] {
            std::vector<std::uint8_t> t(256 * 256);
            for (unsigned a = 0; a < 256; ++a)
                for (unsigned c = 0; c < 256; ++c) t[(a << 8) | c] = laidOver(a, c);
            return t;
        }();
        return table.data();
    }

    static void blend(const std::uint8_t* table, std::uint8_t& a, int c) {
        a = table[(static_cast<unsigned>(a) << 8) | static_cast<unsigned>(c)];
    }

    QRect bounds_;
    int stride_;
    double weight_;
    std::vector<std::uint8_t> coverage_;
};

/// Strokes the path in the pen's colour as one shape: crossings are inked once. Lines up to a
/// device pixel wide, under a transform that only scales and moves, go through the thin line
/// layer (the raster engine strokes thousands of translucent lines many times slower); others are
/// stroked opaque into a layer the size of the device that is laid on at the colour's opacity.
void strokeAsOneShape(QPainter& painter, const QPainterPath& path, QPen pen) {
    QPaintDevice* device = painter.device();
    const double opacity = pen.color().alphaF();
    if (!device || device->width() <= 0 || device->height() <= 0 || !(opacity > 0)) return;
    const QTransform toDevice = painter.deviceTransform();
    const double scale = std::max(std::abs(toDevice.m11()), std::abs(toDevice.m22()));
    QColor opaque = pen.color();
    opaque.setAlphaF(1);
    if (toDevice.type() <= QTransform::TxScale && pen.widthF() * scale <= 1) {
        const QRect deviceRect(0, 0, device->width(), device->height());
        QRect bounds = toDevice.mapRect(path.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1) & deviceRect;
        if (bounds.isEmpty()) return;
        ThinLineLayer layer(bounds, pen.widthF() == 0 ? 1.0 : pen.widthF() * scale);
        const int count = path.elementCount();
        for (int i = 0; i + 1 < count; ++i) {
            const QPainterPath::Element to = path.elementAt(i + 1);
            if (to.type != QPainterPath::LineToElement) continue;
            layer.addLine(toDevice.map(QPointF(path.elementAt(i))), toDevice.map(QPointF(to)));
        }
        QImage image = layer.image(opaque, opacity);
        const double ratio = device->devicePixelRatioF();
        image.setDevicePixelRatio(ratio);
        painter.save();
        painter.resetTransform();
        painter.drawImage(QPointF(bounds.left() / ratio, bounds.top() / ratio), image);
        painter.restore();
        return;
    }
    QImage layer(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(device->devicePixelRatioF());
    layer.fill(Qt::transparent);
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

/// Fills a path and shapes, many of them small and closed. Shapes whose pixels touch are filled
/// together, as one winding path, and the groups alone: no pixel is shared between groups, so the
/// pixels are those of one fill of everything, but the raster engine scans each small group
/// instead of one path spread over the whole view, many times faster.
/// The side in device pixels of the tiles whose groups of shapes are filled together. Small: the
/// raster engine hands the blending of a fill of more than about a hundred spans to its thread
/// pool and waits for it, which costs more than it saves for shapes this size (and much more on a
/// busy machine).
constexpr int fillTileSide = 16;

void fillShapeByShape(QPainter& painter, const QPainterPath& path, const std::vector<GraphShapeMark>& marks,
                      const QColor& color) {
    struct Shape {
        int first = 0;  ///< of its elements in `path`, or -1 for `marks[end]`
        int end = 0;
        QRect pixels;
    };
    std::vector<Shape> shapes;
    shapes.reserve(marks.size());
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        if (path.elementAt(i).type == QPainterPath::MoveToElement || shapes.empty()) shapes.push_back(Shape{i, i, {}});
        shapes.back().end = i + 1;
    }
    const QTransform toDevice = painter.deviceTransform();
    for (auto& shape : shapes) {
        QPointF low = toDevice.map(QPointF(path.elementAt(shape.first)));
        QPointF high = low;
        for (int i = shape.first + 1; i < shape.end; ++i) {
            const QPointF p = toDevice.map(QPointF(path.elementAt(i)));
            low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
            high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
        }
        shape.pixels = QRectF(low, high).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    for (std::size_t m = 0; m < marks.size(); ++m) {
        const GraphShapeMark& mark = marks[m];
        const QRectF bounds = toDevice.mapRect(GraphPalette::bounds(mark.shape, mark.center, mark.radius));
        shapes.push_back(Shape{-1, static_cast<int>(m), bounds.toAlignedRect().adjusted(-1, -1, 1, 1)});
    }
    // Shapes whose pixel bounds overlap join one group (sweeping from the left).
    std::vector<std::size_t> order(shapes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return shapes[a].pixels.left() < shapes[b].pixels.left(); });
    std::vector<std::size_t> group(shapes.size());
    for (std::size_t i = 0; i < group.size(); ++i) group[i] = i;
    const auto root = [&](std::size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    std::vector<std::size_t> open;
    for (const std::size_t s : order) {
        const QRect& pixels = shapes[s].pixels;
        std::erase_if(open, [&](std::size_t o) { return shapes[o].pixels.right() < pixels.left(); });
        for (const std::size_t o : open)
            if (shapes[o].pixels.intersects(pixels)) group[root(o)] = root(s);
        open.push_back(s);
    }
    // Groups share no pixel, so any of them can be filled together: those whose first shape lies
    // in one tile of the device are, in one small path.
    struct TileShape {
        std::pair<int, int> tile;
        std::size_t shape;
        bool operator<(const TileShape& other) const { return std::tie(tile, shape) < std::tie(other.tile, other.shape); }
    };
    std::vector<TileShape> tiled;
    tiled.reserve(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const QPoint centre = shapes[root(i)].pixels.center();
        tiled.push_back(TileShape{{centre.y() / fillTileSide, centre.x() / fillTileSide}, i});
    }
    std::sort(tiled.begin(), tiled.end());
    // One path for every tile, emptied after each: its storage is kept.
    QPainterPath tile;
    tile.setFillRule(Qt::WindingFill);
    for (std::size_t start = 0; start < tiled.size();) {
        tile.clear();
        tile.setFillRule(Qt::WindingFill);
        std::size_t next = start;
        for (; next < tiled.size() && tiled[next].tile == tiled[start].tile; ++next) {
            const Shape& s = shapes[tiled[next].shape];
            if (s.first < 0) {
                const GraphShapeMark& mark = marks[static_cast<std::size_t>(s.end)];
                GraphPalette::addShape(tile, mark.shape, mark.center, mark.radius);
                continue;
            }
            for (int i = s.first; i < s.end; ++i) {
                const QPainterPath::Element e = path.elementAt(i);
                switch (e.type) {
                    case QPainterPath::MoveToElement: tile.moveTo(e); break;
                    case QPainterPath::LineToElement: tile.lineTo(e); break;
                    case QPainterPath::CurveToElement:
                        if (i + 2 < s.end) {
                            tile.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
                            i += 2;
                        }
                        break;
                    case QPainterPath::CurveToDataElement: break;
                }
            }
        }
        painter.fillPath(tile, color);
        start = next;
    }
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
            case GraphDrawCommand::Op::fillPath: fillShapeByShape(painter, c.path, c.shapes, color); break;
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
