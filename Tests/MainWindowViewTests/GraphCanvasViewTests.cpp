// The Graph section's canvas: its drawing commands, palette and texts; pictures of the seeded
// 1,500-entity graph laid out by the real engine over the real store at each level of detail,
// with a selection, hover and focus, increased contrast and both appearances; the kind swatches;
// and the accessibility children with their actions, asked in process.

#include "DaxelUI/MainWindow/Graph/GraphCanvasView.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Graph/GraphText.hpp"

#include "DaxelCore/GraphLayout/ForceDirectedLayoutEngine.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/GraphTestSupport.hpp"
#include "DaxelUITests/Support/PumpedMainActor.hpp"
#include "Fixtures/app/MemorySeeds.hpp"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

QApplication& mainWindowViewTestApplication();

namespace daxel::test {
namespace {

using ui::GraphCanvasView;
using ui::GraphDrawCommand;
using ui::GraphExplorerViewModel;
using ui::GraphInk;
namespace Drawing = ui::GraphCanvasDrawing;
namespace Palette = ui::GraphPalette;
using Mark = GraphRenderPlan::NodeMark;

TypedID<Node> nid(const std::string& id) { return TypedID<Node>(id); }

Mark mark(const std::string& id, NodeKind kind, double x, double radius, double opacity = 1) {
    Mark m;
    m.id = nid(id);
    m.kind = kind;
    m.center = GraphPoint{x, 50};
    m.radius = radius;
    m.opacity = opacity;
    return m;
}

std::vector<GraphDrawCommand> ofOp(const std::vector<GraphDrawCommand>& commands, GraphDrawCommand::Op op) {
    std::vector<GraphDrawCommand> out;
    for (const auto& c : commands)
        if (c.op == op) out.push_back(c);
    return out;
}

void savePicture(const QImage& image, const std::string& name) {
    const auto dir = std::filesystem::path(DAXEL_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(image.save(QString::fromStdString((dir / name).string()), "PNG"));
}

/// The pixels in which two pictures of one size differ.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count;
}

// MARK: - Drawing

class GraphDrawing : public ::testing::Test {
protected:
    QApplication& app = mainWindowViewTestApplication();
};

TEST_F(GraphDrawing, anEmptyPlanPaintsNothingAndPlainEdgesNeedNoAccentStroke) {
    EXPECT_TRUE(Drawing::commands(GraphRenderPlan::empty(), false).empty());
    GraphRenderPlan plan;
    plan.edges = {{TypedID<Edge>("e"), EdgeKind("WORKS_ON"), {0, 0}, {10, 10}, false}};
    const auto commands = Drawing::commands(plan, false);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].ink.role, GraphInk::Role::primary);
}

TEST_F(GraphDrawing, edgeStrokesFollowTheLevelContrastAndDimming) {
    struct Case {
        GraphDetailLevel level;
        bool contrast;
        bool dimmed;
        double opacity;
        double width;
        double highlightedWidth;
    };
    const std::vector<Case> cases = {
        {GraphDetailLevel::overview, false, false, 0.3, 0.5, 1.2},
        {GraphDetailLevel::overview, true, false, 0.48, 0.5, 1.2},
        {GraphDetailLevel::standard, false, false, 0.4, 0.8, 1.28},
        {GraphDetailLevel::standard, true, true, 0.64 * 0.45, 0.8, 1.28},
        {GraphDetailLevel::detailed, false, false, 0.5, 1.0, 1.6},
        {GraphDetailLevel::detailed, true, false, 0.8, 1.0, 1.6},
        {GraphDetailLevel::detailed, false, true, 0.225, 1.0, 1.6},
        {GraphDetailLevel::detailed, true, true, 0.36, 1.0, 1.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.level) << " contrast " << c.contrast << " dimmed " << c.dimmed);
        GraphRenderPlan plan;
        plan.level = c.level;
        plan.edges = {{TypedID<Edge>("e1"), EdgeKind("A"), {0, 0}, {10, 0}, false},
                      {TypedID<Edge>("e2"), EdgeKind("A"), {0, 5}, {10, 5}, true},
                      {TypedID<Edge>("e3"), EdgeKind("A"), {0, 9}, {10, 9}, false}};
        Mark n = mark("n", NodeKind::topic, 5, 3);
        n.isDimmed = c.dimmed;
        plan.nodes = {n};
        const auto strokes = ofOp(Drawing::commands(plan, c.contrast), GraphDrawCommand::Op::strokePath);
        ASSERT_EQ(strokes.size(), 2u) << "all plain edges in one stroke, all highlighted ones in another";
        EXPECT_NEAR(strokes[0].ink.opacity, c.opacity, 1e-12);
        EXPECT_DOUBLE_EQ(strokes[0].lineWidth, c.width);
        EXPECT_EQ(strokes[0].path.elementCount(), 4);
        EXPECT_EQ(strokes[1].ink.role, GraphInk::Role::accent);
        EXPECT_DOUBLE_EQ(strokes[1].ink.opacity, c.contrast ? 1.0 : 0.85) << "highlighted edges are not dimmed";
        EXPECT_DOUBLE_EQ(strokes[1].lineWidth, c.highlightedWidth);
    }
}

TEST_F(GraphDrawing, ordinaryNodesAreFilledOncePerKindAndShadeFaintestFirst) {
    struct Bucket {
        double opacity;
        bool dimmed;
        int expected;
    };
    for (const Bucket b : {Bucket{1, true, 3}, Bucket{0.04, false, 0}, Bucket{0.05, false, 1}, Bucket{0.25, false, 3},
                           Bucket{0.25, true, 1}, Bucket{1, false, 10}, Bucket{std::nan(""), false, 0}}) {
        SCOPED_TRACE(b.opacity);
        EXPECT_EQ(Drawing::shadeBucket(b.opacity, b.dimmed), b.expected);
    }
    GraphRenderPlan plan;
    plan.nodes = {mark("a", NodeKind::person, 10, 5, 1), mark("b", NodeKind::person, 30, 5, 1),
                  mark("c", NodeKind::person, 50, 5, 0.5), mark("d", NodeKind::event, 70, 5, 0.2)};
    const auto fills = ofOp(Drawing::commands(plan, false), GraphDrawCommand::Op::fillPath);
    ASSERT_EQ(fills.size(), 3u) << "the two full people share one fill";
    EXPECT_DOUBLE_EQ(fills[0].ink.opacity, 0.2);
    EXPECT_EQ(fills[0].ink.kind, NodeKind::event);
    EXPECT_DOUBLE_EQ(fills[1].ink.opacity, 0.5);
    EXPECT_DOUBLE_EQ(fills[2].ink.opacity, 1.0);
    EXPECT_EQ(fills[2].outline().boundingRect(), QRectF(5, 45, 30, 10)) << "both circles, at their own radius";
}

TEST_F(GraphDrawing, prominentNodesAreDrawnAtLeastAtFourWithTheRingOfTheirFirstFlag) {
    struct Case {
        const char* name;
        bool selected, focus, hovered;
        double ringRadius;
        GraphInk ring;
        double width;
    };
    const std::vector<Case> cases = {
        {"selected", true, false, false, 7, {GraphInk::Role::primary, NodeKind::person, 1}, 2},
        {"all three: the selection ring only", true, true, true, 7, {GraphInk::Role::primary, NodeKind::person, 1}, 2},
        {"focus", false, true, false, 7, {GraphInk::Role::accent, NodeKind::person, 1}, 1.5},
        {"focus and hover: the focus ring", false, true, true, 7, {GraphInk::Role::accent, NodeKind::person, 1}, 1.5},
        {"hovered", false, false, true, 6.5, {GraphInk::Role::primary, NodeKind::person, 0.6}, 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mark m = mark("n", NodeKind::person, 100, 2, 0.3);
        m.isSelected = c.selected;
        m.isFocus = c.focus;
        m.isHovered = c.hovered;
        GraphRenderPlan plan;
        plan.nodes = {m, mark("plain", NodeKind::person, 20, 2)};
        const auto commands = Drawing::commands(plan, false);
        const auto fills = ofOp(commands, GraphDrawCommand::Op::fillPath);
        const auto strokes = ofOp(commands, GraphDrawCommand::Op::strokePath);
        ASSERT_EQ(fills.size(), 2u);
        EXPECT_EQ(fills[0].outline().boundingRect(), QRectF(18, 48, 4, 4)) << "an ordinary node stays at radius 2";
        EXPECT_EQ(fills[1].outline().boundingRect(), QRectF(96, 46, 8, 8));
        EXPECT_DOUBLE_EQ(fills[1].ink.opacity, 1) << "the mark's opacity is ignored";
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].path.boundingRect(), QRectF(100 - c.ringRadius, 50 - c.ringRadius, 2 * c.ringRadius, 2 * c.ringRadius));
        EXPECT_EQ(strokes[0].ink, c.ring);
        EXPECT_DOUBLE_EQ(strokes[0].lineWidth, c.width);
    }
}

TEST_F(GraphDrawing, labelsSitOnTheirPillsAndBackdropsAndTurnSecondaryWhenDimming) {
    GraphRenderPlan plan;
    plan.edgeLabels = {{TypedID<Edge>("e"), "works on", {200, 100}}};
    plan.labels = {{nid("a"), "Alma Reyes", ScreenRect{100, 20, 80, 15}, true}, {nid("b"), "Bea", ScreenRect{10, 20, 40, 15}, false}};
    const auto texts = [](const std::vector<GraphDrawCommand>& all) { return ofOp(all, GraphDrawCommand::Op::drawText); };
    auto commands = Drawing::commands(plan, false);
    const auto pills = ofOp(commands, GraphDrawCommand::Op::fillRoundedRect);
    ASSERT_EQ(pills.size(), 2u);
    const QSizeF measured = QFontMetricsF(Drawing::edgeLabelFont()).boundingRect(QRectF(0, 0, 160, 20), Qt::AlignCenter, "works on").size();
    EXPECT_NEAR(pills[0].rect.width(), measured.width() + 10, 1e-9);
    EXPECT_NEAR(pills[0].rect.height(), measured.height() + 4, 1e-9);
    EXPECT_EQ(pills[0].rect.center(), QPointF(200, 100)) << "centred on its position";
    EXPECT_DOUBLE_EQ(pills[0].cornerRadius, pills[0].rect.height() / 2);
    EXPECT_EQ(pills[0].ink, (GraphInk{GraphInk::Role::windowBackground, NodeKind::person, 0.85}));
    EXPECT_NEAR(pills[1].rect.center().x(), 140, 1e-9) << "the backdrop is centred on the frame";
    EXPECT_DOUBLE_EQ(pills[1].rect.top(), 19);
    EXPECT_DOUBLE_EQ(pills[1].cornerRadius, 5);
    EXPECT_EQ(texts(commands).back().ink.role, GraphInk::Role::primary);

    Mark dimmed = mark("c", NodeKind::topic, 5, 3);
    dimmed.isDimmed = true;
    plan.nodes = {dimmed};
    commands = Drawing::commands(plan, false);
    EXPECT_EQ(texts(commands).back().ink.role, GraphInk::Role::secondary);
    EXPECT_EQ(texts(commands)[1].ink.role, GraphInk::Role::primary) << "an emphasised label stays primary";
}

/// A transparent picture of `size`, antialiased, drawn into through `transform`.
QImage paintedPicture(QSize size, const QTransform& transform, const std::function<void(QPainter&)>& draw) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(transform);
    draw(painter);
    return image;
}

int totalAlpha(const QImage& image) {
    int sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
    return sum;
}

TEST_F(GraphDrawing, aFillOfManyShapesHasThePixelsOfOneFillOfTheWholePath) {
    // Overlapping discs, two squares a pixel apart, one sharing the discs' pixels through its
    // corner, and lone shapes far off: overlaps are inked once, whatever the grouping.
    // The shapes come as one path, as marks, or as both (a path and more shapes after it).
    const std::vector<ui::GraphShapeMark> marks = {
        {Palette::Shape::circle, QPointF(12, 12), 6},          {Palette::Shape::circle, QPointF(19, 12), 6},
        {Palette::Shape::roundedSquare, QPointF(28.5, 20), 4}, {Palette::Shape::roundedSquare, QPointF(40, 30), 4},
        {Palette::Shape::roundedSquare, QPointF(48.2, 30), 4}, {Palette::Shape::diamond, QPointF(90, 60), 5},
        {Palette::Shape::circle, QPointF(10, 70), 2.5}};
    QPainterPath path;
    for (const auto& m : marks) Palette::addShape(path, m.shape, m.center, m.radius);
    struct Form {
        const char* name;
        std::size_t inPath;  ///< the first marks, drawn into the command's path
    };
    const auto colors = ui::GraphCanvasColors::forBackground(std::nullopt);
    for (const Form form : {Form{"one path", marks.size()}, Form{"marks", 0}, Form{"both", 3}})
    for (const double opacity : {0.5, 1.0})
        for (const QTransform& transform : {QTransform(), QTransform::fromTranslate(3.3, 1.7).scale(1.5, 1.5)}) {
            SCOPED_TRACE(::testing::Message() << form.name << " opacity " << opacity << " scale " << transform.m11());
            GraphDrawCommand fill;
            fill.op = GraphDrawCommand::Op::fillPath;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                if (i < form.inPath) Palette::addShape(fill.path, marks[i].shape, marks[i].center, marks[i].radius);
                else fill.shapes.push_back(marks[i]);
            }
            fill.ink = GraphInk{GraphInk::Role::kind, NodeKind::person, opacity};
            const QImage drawn = paintedPicture(QSize(160, 120), transform, [&](QPainter& p) { Drawing::paint({fill}, p, colors); });
            const QImage reference = paintedPicture(QSize(160, 120), transform, [&](QPainter& p) {
                QPainterPath whole = path;
                whole.setFillRule(Qt::WindingFill);
                p.fillPath(whole, colors.resolve(fill.ink));
            });
            EXPECT_EQ(differingPixels(drawn, reference), 0);
            EXPECT_GT(totalAlpha(drawn), 0);
        }
}

TEST_F(GraphDrawing, thinEdgeLinesInkCrossingsOnceAndFollowTheTransform) {
    struct Case {
        const char* name;
        QTransform transform;
        double width;
        double devicePixelRatio;
    };
    // Each case puts, in device pixels, a 1-pixel horizontal line along row 10 from x 2 to 60, a
    // vertical one down column 30, and a line from far left to far right along row 20.
    const std::vector<Case> cases = {
        {"identity, width 1", QTransform(), 1, 1},
        {"scaled twice, width 0.5", QTransform::fromScale(2, 2), 0.5, 1},
        {"device pixel ratio 2, width 0.5", QTransform(), 0.5, 2},
    };
    const auto colors = ui::GraphCanvasColors::forBackground(std::nullopt);
    const GraphInk ink{GraphInk::Role::primary, NodeKind::person, 0.6};
    const int alpha = qAlpha(qPremultiply(colors.resolve(ink).rgba()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double s = c.transform.m11() * c.devicePixelRatio;
        GraphDrawCommand stroke;
        stroke.op = GraphDrawCommand::Op::strokePath;
        stroke.ink = ink;
        stroke.lineWidth = c.width;
        stroke.asOneShape = true;
        stroke.path.moveTo(2 / s, 10.5 / s);
        stroke.path.lineTo(60 / s, 10.5 / s);
        stroke.path.moveTo(30.5 / s, 0);
        stroke.path.lineTo(30.5 / s, 40 / s);
        stroke.path.moveTo(-10000, 20.5 / s);
        stroke.path.lineTo(10000, 20.5 / s);
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(c.devicePixelRatio);
        {
            QPainter painter(&image);
            painter.setTransform(c.transform);
            Drawing::paint({stroke}, painter, colors);
        }
        EXPECT_NEAR(qAlpha(image.pixel(20, 10)), alpha, 2);
        EXPECT_NEAR(qAlpha(image.pixel(30, 10)), alpha, 2) << "the crossing is inked once";
        EXPECT_NEAR(qAlpha(image.pixel(30, 30)), alpha, 2);
        EXPECT_EQ(qAlpha(image.pixel(20, 12)), 0);
        EXPECT_EQ(qAlpha(image.pixel(62, 10)), 0) << "the line ends at 60";
        EXPECT_NEAR(qAlpha(image.pixel(0, 20)), alpha, 2) << "a line from far off is drawn where it crosses";
        EXPECT_NEAR(qAlpha(image.pixel(63, 20)), alpha, 2);
    }

    // Slanted lines that never cross carry about the ink of the raster engine's own stroke.
    GraphDrawCommand slanted;
    slanted.op = GraphDrawCommand::Op::strokePath;
    slanted.ink = ink;
    slanted.lineWidth = 0.8;
    slanted.asOneShape = true;
    slanted.path.moveTo(3.2, 4.7);
    slanted.path.lineTo(150.6, 61.3);
    slanted.path.moveTo(10.1, 100.4);
    slanted.path.lineTo(40.9, 8.8);
    const QImage drawn = paintedPicture(QSize(160, 120), QTransform(), [&](QPainter& p) { Drawing::paint({slanted}, p, colors); });
    const QImage reference = paintedPicture(QSize(160, 120), QTransform(), [&](QPainter& p) {
        QPen pen(colors.resolve(ink), 0.8);
        pen.setCapStyle(Qt::RoundCap);
        p.strokePath(slanted.path, pen);
    });
    EXPECT_NEAR(totalAlpha(drawn), totalAlpha(reference), 0.1 * totalAlpha(reference));
}

TEST_F(GraphDrawing, thePaletteHasOneColourAndShapePerKindAndTheSwatchScalesIt) {
    EXPECT_EQ(Palette::color(NodeKind::person, Palette::Appearance::dark), (ui::ThemeColor{0.49, 0.67, 0.98, 1}));
    const auto light = Palette::color(NodeKind::person, Palette::Appearance::light);
    EXPECT_NEAR(light.red, 0.3038, 1e-12);
    EXPECT_NEAR(light.green, 0.4154, 1e-12);
    EXPECT_NEAR(light.blue, 0.6076, 1e-12);
    struct Appearance {
        std::optional<QColor> background;
        Palette::Appearance expected;
    };
    for (const Appearance a : {Appearance{std::nullopt, Palette::Appearance::dark}, Appearance{QColor(), Palette::Appearance::dark},
                               Appearance{QColor(30, 30, 30), Palette::Appearance::dark},
                               Appearance{QColor(236, 236, 236), Palette::Appearance::light}})
        EXPECT_EQ(Palette::appearance(a.background), a.expected);

    struct Shape {
        NodeKind kind;
        Palette::Shape shape;
        double halfExtent;  // of the swatch of size 10
    };
    for (const Shape s : {Shape{NodeKind::person, Palette::Shape::circle, 4.25}, Shape{NodeKind::event, Palette::Shape::diamond, 4.76},
                          Shape{NodeKind::website, Palette::Shape::roundedSquare, 4.25 * 0.9}}) {
        SCOPED_TRACE(enumText(s.kind));
        EXPECT_EQ(Palette::shape(s.kind), s.shape);
        const QRectF bounds = ui::GraphKindSwatch::shapePath(s.kind, 10, 10).boundingRect();
        EXPECT_NEAR(bounds.width() / 2, s.halfExtent, 1e-9);
        EXPECT_EQ(bounds.center(), QPointF(5, 5));
    }
    const QPainterPath square = Palette::path(Palette::Shape::roundedSquare, QPointF(0, 0), 10);
    EXPECT_EQ(square.boundingRect(), QRectF(-9, -9, 18, 18));
    EXPECT_FALSE(square.contains(QPointF(-8.9, -8.9))) << "rounded corners";
    EXPECT_TRUE(square.contains(QPointF(-8.9, -5.0)));
}

TEST(GraphText, accessibilityValuesAndPercentages) {
    struct Value {
        GraphNodeSummary node;
        const char* expected;
    };
    GraphNodeSummary person = graphNode("p", "Alma", 1, NodeKind::person, 0.4);
    person.isUserVerified = true;
    GraphNodeSummary style = graphNode("s", "Formal", 3, NodeKind::styleProfile, 0.9);
    style.memoryCount = 2;
    GraphNodeSummary lonely = graphNode("t", "Tides", 0, NodeKind::topic, 0.5);
    lonely.memoryCount = 1;
    for (const auto& v : {Value{person, "Person, 1 connection, low confidence, verified"},
                          Value{style, "Style profile, 3 connections, 2 memories"},
                          Value{lonely, "Topic, 0 connections, 1 memory"}})
        EXPECT_EQ(ui::GraphText::accessibilityValue(v.node), v.expected);
    struct Percent {
        double value;
        const char* expected;
    };
    for (const Percent p : {Percent{1.7, "100%"}, Percent{1, "100%"}, Percent{0.125, "13%"}, Percent{0.734, "73%"},
                            Percent{0, "0%"}, Percent{-0.2, "0%"}, Percent{0.005, "1%"}})
        EXPECT_EQ(ui::GraphText::percent(p.value), p.expected) << p.value;
    EXPECT_EQ(ui::GraphText::kindTitle(NodeKind::organization), "Organization");
}

// MARK: - The seeded graph

/// The "graph-1500" preset in a store in memory, loaded by the model and laid out to the end by
/// the real engine; made once for the program.
struct SeededGraph {
    PumpedMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<SQLiteMemoryStore> store = std::make_shared<SQLiteMemoryStore>(
        StoreLocation::inMemory(), false, std::make_shared<FixedWallClock>(seeds::seededNow()));
    std::unique_ptr<GraphExplorerViewModel> model;

    SeededGraph() {
        seeds::seedMemory(*store, "graph-1500");
        model = std::make_unique<GraphExplorerViewModel>(
            store, std::make_shared<ForceDirectedLayoutEngine>(10), std::make_shared<FixedWallClock>(seeds::seededNow()),
            GraphExplorerViewModel::Lookup{}, ForceLayoutParameters{60, 300, 0.02, 0.9, 400, 0.05, 24301}, 1500, main,
            scheduler);
        model->reduceMotion.set(true);
        model->setViewSize(1200, 800);
        model->reload();
        settle();
    }
    void settle() {
        bool idle = false;
        model->waitUntilIdle([&] { idle = true; });
        main.runUntil([&] { return idle; });
    }
    static SeededGraph& shared() {
        static SeededGraph graph;
        return graph;
    }
};

class SeededGraphCanvas : public ::testing::Test {
protected:
    QApplication& app = mainWindowViewTestApplication();
    SeededGraph& graph = SeededGraph::shared();
    GraphExplorerViewModel& model = *graph.model;

    void TearDown() override {
        model.select(std::nullopt);
        model.hover(std::nullopt);
    }
    /// The canvas painted over a window background into a picture of the view's size.
    QImage picture(GraphCanvasView& canvas, QColor background) {
        canvas.setWindowBackground(background);
        canvas.refresh();
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        QPainter painter(&image);
        canvas.paint(&painter);
        return image;
    }
    void atScale(double scale) { model.zoom(scale / model.viewport()->scale, GraphPoint{600, 400}); }
    /// The best connected entity near the view's centre.
    TypedID<Node> hub() {
        TypedID<Node> best;
        int64_t degree = -1;
        for (const auto& [id, node] : model.nodesByID())
            if (node.degree > degree) {
                best = id;
                degree = node.degree;
            }
        return best;
    }
};

const QColor darkWindow(40, 40, 40);
const QColor lightWindow(236, 236, 236);

TEST_F(SeededGraphCanvas, theSettledGraphIsPaintedAtEachLevelOfDetail) {
    ASSERT_EQ(model.snapshot()->nodes.size(), 1500u);
    ASSERT_GE(model.snapshot()->edges.size(), 3900u);
    ASSERT_TRUE(model.layout()->has_value());
    EXPECT_TRUE((*model.layout())->isSettled);
    EXPECT_FALSE(*model.isArranging());
    model.fitToContent();
    GraphCanvasView canvas(model);
    struct Case {
        double scale;
        GraphDetailLevel level;
        const char* file;
    };
    canvas.refresh();
    savePicture(picture(canvas, darkWindow), "graph-fitted-dark.png");
    for (const Case c : {Case{0.3, GraphDetailLevel::overview, "graph-overview-dark.png"},
                         Case{0.6, GraphDetailLevel::standard, "graph-standard-dark.png"},
                         Case{1.6, GraphDetailLevel::detailed, "graph-detailed-dark.png"}}) {
        SCOPED_TRACE(c.file);
        atScale(c.scale);
        canvas.refresh();
        EXPECT_EQ(canvas.plan().level, c.level);
        EXPECT_FALSE(canvas.plan().nodes.empty());
        savePicture(picture(canvas, darkWindow), c.file);
    }
    model.fitToContent();
}

TEST_F(SeededGraphCanvas, aSelectionDimsTheRestAndHighlightsItsEdgesHoverAndFocusShowRings) {
    model.fitToContent();
    GraphCanvasView canvas(model);
    const auto center = hub();
    model.reveal(center);  // scale 1, centred on the hub
    atScale(0.7);
    canvas.refresh();
    const auto& plan = canvas.plan();
    EXPECT_TRUE(std::any_of(plan.nodes.begin(), plan.nodes.end(), [](const auto& n) { return n.isDimmed; }));
    EXPECT_TRUE(std::any_of(plan.edges.begin(), plan.edges.end(), [](const auto& e) { return e.isHighlighted; }));
    savePicture(picture(canvas, darkWindow), "graph-selection-dark.png");
    savePicture(picture(canvas, lightWindow), "graph-selection-light.png");
    canvas.setIncreasedContrast(true);
    savePicture(picture(canvas, darkWindow), "graph-selection-contrast-dark.png");
    canvas.setIncreasedContrast(false);

    // Hover one neighbour, and show the focus ring of a focused entity without reloading: the
    // focus is set through a section request's load only, so the picture uses a plan input.
    const auto neighbours = model.connections(center);
    ASSERT_GE(neighbours.size(), 2u);
    model.select(std::nullopt);
    model.hover(neighbours[0].other.id);
    canvas.refresh();
    auto hovered = std::find_if(canvas.plan().nodes.begin(), canvas.plan().nodes.end(), [](const auto& n) { return n.isHovered; });
    ASSERT_NE(hovered, canvas.plan().nodes.end());
    GraphRenderInput input = model.renderInput();
    input.focus = center;
    const GraphRenderPlan focused = GraphRenderPlanner::plan(input);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    image.fill(lightWindow);
    QPainter painter(&image);
    Drawing::draw(focused, painter, false, ui::GraphCanvasColors::forBackground(lightWindow));
    painter.end();
    savePicture(image, "graph-hover-focus-light.png");
    model.fitToContent();
}

TEST_F(SeededGraphCanvas, aPanMovesTheImageOfItsFirstFrameUntilSomethingElseChangesOrItEnds) {
    model.fitToContent();
    atScale(0.7);
    GraphCanvasView canvas(model);
    canvas.setWindowBackground(darkWindow);
    canvas.refresh();
    const auto paintNow = [&](GraphCanvasView& painted) {
        QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
        image.fill(darkWindow);
        QPainter painter(&image);
        painted.paint(&painter);
        return image;
    };
    /// What a canvas that never panned paints at the model's viewport now.
    const auto stillPicture = [&] {
        GraphCanvasView still(model);
        still.setWindowBackground(darkWindow);
        return paintNow(still);
    };
    // Only the relations that cross the view's edge differ from a still frame, by their
    // antialiasing: a line is clipped to the bounds of what it is drawn on, and the image reaches
    // past the view.
    const int edgePixelsLimit = 1200 * 800 / 20;

    // The first move of the pan is drawn into the image, which shows what a still frame shows.
    canvas.setPanning(true);
    model.pan(40, -24);
    canvas.refresh();
    const QImage first = paintNow(canvas);
    EXPECT_TRUE(canvas.showsPanImage());
    EXPECT_LT(differingPixels(first, stillPicture()), edgePixelsLimit);
    const GraphRenderPlan firstPlan = canvas.plan();

    // Moves within the margin keep the plan and move the image by whole points.
    model.pan(40, -24);
    canvas.refresh();
    EXPECT_EQ(canvas.plan(), firstPlan);
    const QImage moved = paintNow(canvas);
    EXPECT_TRUE(canvas.showsPanImage());
    EXPECT_LT(differingPixels(moved.copy(40, 0, 1160, 776), first.copy(0, 24, 1160, 776)), edgePixelsLimit);
    savePicture(first, "graph-pan-first-dark.png");
    savePicture(moved, "graph-pan-moved-dark.png");

    // A selection during the pan is painted from its plan; a move past the margin plans anew.
    model.select(hub());
    canvas.refresh();
    EXPECT_NE(canvas.plan(), firstPlan);
    EXPECT_FALSE(canvas.showsPanImage());
    EXPECT_EQ(paintNow(canvas), stillPicture());
    model.select(std::nullopt);
    canvas.refresh();
    model.pan(1, 0);
    canvas.refresh();
    paintNow(canvas);
    ASSERT_TRUE(canvas.showsPanImage());
    const GraphRenderPlan beforeFarMove = canvas.plan();
    model.pan(GraphCanvasView::panMargin + 1, 0);
    canvas.refresh();
    EXPECT_NE(canvas.plan(), beforeFarMove);
    EXPECT_FALSE(canvas.showsPanImage());

    // The end of the pan plans at once and paints what a still canvas paints there.
    model.pan(-30, 12);
    canvas.refresh();
    canvas.setPanning(false);
    EXPECT_EQ(canvas.plan(), GraphRenderPlanner::plan(model.renderInput()));
    EXPECT_EQ(paintNow(canvas), stillPicture());
    model.fitToContent();
}

TEST_F(SeededGraphCanvas, everyKindHasASwatch) {
    for (const auto appearance : {Palette::Appearance::dark, Palette::Appearance::light}) {
        const bool dark = appearance == Palette::Appearance::dark;
        QImage image(12 * 40 + 20, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? darkWindow : lightWindow);
        QPainter painter(&image);
        int x = 10;
        for (NodeKind kind : allCases<NodeKind>()) {
            ui::GraphKindSwatch swatch(kind, 30);
            swatch.setAppearance(appearance);
            painter.save();
            painter.translate(x + 5, 15);
            swatch.paint(&painter);
            painter.restore();
            x += 40;
        }
        painter.end();
        savePicture(image, dark ? "graph-swatches-dark.png" : "graph-swatches-light.png");
    }
}

// MARK: - Accessibility

class GraphCanvasAccessibility : public ::testing::Test {
protected:
    QApplication& app = mainWindowViewTestApplication();
    PumpedMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<ScriptedGraphProvider> provider = std::make_shared<ScriptedGraphProvider>();
    std::shared_ptr<ScriptedLayoutEngine> engine = std::make_shared<ScriptedLayoutEngine>();
    std::unique_ptr<GraphExplorerViewModel> model = std::make_unique<GraphExplorerViewModel>(
        provider, engine, std::make_shared<FixedWallClock>(Date(800'000'000)), GraphExplorerViewModel::Lookup{},
        ForceLayoutParameters{60, 300, 0.02, 0.9, 400, 0.05, 1}, 1500, main, scheduler);

    /// `count` entities on a 20-wide grid, laid out and shown; "n0" has the most connections.
    void show(int count) {
        GraphSnapshot s;
        std::map<TypedID<Node>, GraphPoint> positions;
        for (int i = 0; i < count; ++i) {
            const std::string id = "n" + std::to_string(i);
            s.nodes.push_back(graphNode(id, "Node " + std::to_string(i), i == 0 ? 50 : (i % 5)));
            positions[nid(id)] = GraphPoint{static_cast<double>(i % 20) * 40, static_cast<double>(i / 20) * 40};
        }
        provider->answerAlways(s);
        model->reload();
        main.runUntil([&] { return !model->isLoadPending(); });
        const GraphLayout layout = graphLayout(positions, true);
        engine->last()->continuation.yield(layout);
        main.runUntil([&] { return model->layout()->has_value(); });
    }
    static QAccessibleInterface* interface(GraphCanvasView& canvas) { return QAccessible::queryAccessibleInterface(&canvas); }
};

TEST_F(GraphCanvasAccessibility, anEmptyCanvasIsTheNamedContainerWithoutChildren) {
    GraphCanvasView canvas(*model);
    auto* iface = interface(canvas);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "Knowledge graph");
    EXPECT_EQ(iface->text(QAccessible::Value), "0 entities, 0 connections");
    EXPECT_EQ(iface->text(QAccessible::Description),
              "Use the arrow keys to move between connected entities and Return to open one.");
    EXPECT_EQ(iface->childCount(), 0);
}

TEST_F(GraphCanvasAccessibility, fourHundredNodesGiveAHundredAndFiftyChildrenTheSelectedFirst) {
    model->setViewSize(1200, 800);
    show(400);  // fitted whole into the view
    model->select(nid("n399"));
    GraphCanvasView canvas(*model);
    QCoreApplication::processEvents();
    ASSERT_EQ(canvas.plan().nodes.size(), 400u);
    auto* iface = interface(canvas);
    ASSERT_EQ(iface->childCount(), 150);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "Node 399");
    EXPECT_TRUE(iface->child(0)->state().selected);
    EXPECT_EQ(iface->child(0)->role(), QAccessible::Button);
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), "Node 0") << "then the best connected";
    EXPECT_FALSE(iface->child(1)->state().selected);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Value), "Person, 4 connections");
    EXPECT_EQ(iface->indexOfChild(iface->child(7)), 7);
    EXPECT_EQ(iface->child(0)->parent(), iface);
}

TEST_F(GraphCanvasAccessibility, childrenOrderDigitsByValueAndAreAtLeastTwelvePointsSquare) {
    GraphRenderPlan plan;
    plan.nodes = {mark("n10", NodeKind::person, 10, 10), mark("n2", NodeKind::person, 50, 4), mark("ghost", NodeKind::person, 90, 4)};
    const std::map<TypedID<Node>, GraphNodeSummary> nodes = {{nid("n10"), graphNode("n10", "Node 10", 1)},
                                                             {nid("n2"), graphNode("n2", "Node 2", 1)}};
    const auto children = GraphCanvasView::accessibleNodes(plan, nodes);
    ASSERT_EQ(children.size(), 2u) << "a mark the model does not know gets no element";
    EXPECT_EQ(children[0].summary.name, "Node 2");
    EXPECT_EQ(children[0].frame(), QRectF(44, 44, 12, 12));
    EXPECT_EQ(children[1].frame(), QRectF(0, 40, 20, 20));
}

TEST_F(GraphCanvasAccessibility, theCutAtOneHundredAndFiftyKeepsTheFirstNamesOfTheDegreeItSplits) {
    // 100 nodes of degree 3 and 100 of degree 2, given in reverse name order; the cut falls
    // inside the degree-2 run, which must keep its 50 first names (by value: "Node 2" before
    // "Node 10").
    GraphRenderPlan plan;
    std::map<TypedID<Node>, GraphNodeSummary> nodes;
    for (int i = 199; i >= 0; --i) {
        const std::string id = "n" + std::to_string(i);
        plan.nodes.push_back(mark(id, NodeKind::person, i, 4));
        nodes.emplace(nid(id), graphNode(id, "Node " + std::to_string(i % 100), i < 100 ? 3 : 2));
    }
    const auto children = GraphCanvasView::accessibleNodes(plan, nodes);
    ASSERT_EQ(children.size(), 150u);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const int expected = static_cast<int>(i < 100 ? i : i - 100);
        EXPECT_EQ(children[i].summary.name, "Node " + std::to_string(expected)) << "child " << i;
        EXPECT_EQ(children[i].summary.degree, i < 100 ? 3 : 2) << "child " << i;
    }
}

TEST_F(GraphCanvasAccessibility, theActionsSelectOpenExpandAndCentre) {
    model->setViewSize(1200, 800);
    show(3);
    GraphCanvasView canvas(*model);
    auto* iface = interface(canvas);
    ASSERT_EQ(iface->childCount(), 3);
    auto* first = iface->child(0);
    auto* actions = first->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), "Open", "Show connections",
                                                   "Center graph here"}));
    const auto id = nid("n0");
    ASSERT_EQ(first->text(QAccessible::Name), "Node 0");

    actions->doAction("Open");  // no handler: nothing happens
    int64_t selections = 0;
    auto observation = model->selection().observe([&](const auto&) { ++selections; });
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(*model->selection(), id);
    QCoreApplication::processEvents();
    first = iface->child(0);
    EXPECT_TRUE(first->state().selected);
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selections, 1) << "pressing the selected node changes nothing";

    std::vector<TypedID<Node>> opened;
    model->onOpenEntity = [&](const TypedID<Node>& n) { opened.push_back(n); };
    first->actionInterface()->doAction("Open");
    EXPECT_EQ(opened, std::vector{id});

    const auto calls = provider->calls();
    first->actionInterface()->doAction("Show connections");
    provider->waitForCalls(calls + 1);
    EXPECT_EQ(provider->queries().back().focus, id);
    EXPECT_EQ(provider->queries().back().maxNodes, GraphExplorerViewModel::expansionBudget);
    main.drainUntilIdle();

    first = iface->child(0);
    first->actionInterface()->doAction("Center graph here");
    EXPECT_EQ(*model->focus(), id);
    EXPECT_EQ(*model->depth(), 1);
    main.runUntil([&] { return !model->isLoadPending(); });
}

}  // namespace
}  // namespace daxel::test
