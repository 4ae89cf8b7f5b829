// The graph's pointer, wheel, gesture and key layer, driven with synthesized Qt events sent in
// process (pinches and smart zoom come only from touchpads, which the test display never has):
// click against pan, double clicks, the context menu, wheel and pinch factors, keys with and
// without modifiers, the cursor, and a model that has gone away.

#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Graph/GraphInteractionView.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/GraphTestSupport.hpp"
#include "DaxelUITests/Support/PumpedMainActor.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

QApplication& mainWindowViewTestApplication();

namespace daxel::test {
namespace {

using ui::GraphExplorerViewModel;
using ui::GraphInteractionView;

TypedID<Node> gid(const std::string& id) { return TypedID<Node>(id); }

class GraphInteraction : public ::testing::Test {
public:
    QApplication& app = mainWindowViewTestApplication();
    PumpedMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<ScriptedGraphProvider> provider = std::make_shared<ScriptedGraphProvider>();
    std::shared_ptr<ScriptedLayoutEngine> engine = std::make_shared<ScriptedLayoutEngine>();
    std::unique_ptr<GraphExplorerViewModel> model = std::make_unique<GraphExplorerViewModel>(
        provider, engine, std::make_shared<FixedWallClock>(Date(800'000'000)), GraphExplorerViewModel::Lookup{},
        ForceLayoutParameters{60, 300, 0.02, 0.9, 400, 0.05, 1}, 1500, main, scheduler);
    GraphInteractionView view;

    void SetUp() override {
        model->reduceMotion.set(true);  // the camera jumps, so each step shows at once
        model->setViewSize(600, 400);
        view.setSize(QSizeF(600, 400));
        GraphSnapshot s;
        s.nodes = {graphNode("alma", "Alma", 2), graphNode("bo", "Bo", 1), graphNode("cy", "Cy", 1)};
        s.edges = {graphEdge("e1", "alma", "bo"), graphEdge("e2", "alma", "cy")};
        provider->answerAlways(s);
        model->reload();
        main.runUntil([&] { return !model->isLoadPending(); });
        engine->last()->continuation.yield(
            graphLayout({{gid("alma"), {0, 0}}, {gid("bo"), {200, 0}}, {gid("cy"), {0, 150}}}, true));
        main.runUntil([&] { return model->layout()->has_value(); });
        engine->last()->continuation.finish();
        main.drainUntilIdle();
        view.setModel(model.get());
    }
    void TearDown() override { main.drainUntilIdle(); }

    QPointF at(const std::string& id) const {
        const auto p = model->viewport()->toView(model->layout()->value().positions.at(gid(id)));
        return {p.x, p.y};
    }
    QPointF empty() const { return at("alma") + QPointF(80, 80); }

    bool send(QEvent& event) {
        event.setAccepted(false);
        QCoreApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, p, p, p, type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        send(e);
    }
    void click(QPointF p, double travel = 0) {
        mouse(QEvent::MouseButtonPress, p);
        if (travel > 0) mouse(QEvent::MouseMove, p + QPointF(travel, 0));
        mouse(QEvent::MouseButtonRelease, p + QPointF(travel, 0));
    }
    bool key(int code, const QString& text = {}, Qt::KeyboardModifiers held = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, code, held, text);
        return send(e);
    }
    void wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers held = Qt::NoModifier) {
        const QPointF p(300, 200);
        QWheelEvent e(p, p, pixels, angle, Qt::NoButton, held, Qt::NoScrollPhase, false);
        send(e);
    }
    void gesture(Qt::NativeGestureType type, double value, QPointF p) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, p, p, p, value, QPointF());
        send(e);
    }
    void hoverTo(QPointF p) {
        QHoverEvent e(QEvent::HoverMove, p, p, p);
        send(e);
    }
    Qt::CursorShape cursor() const { return view.cursor().shape(); }
    std::size_t expansions() { return provider->calls() - 1; }
    void settle() { main.drainUntilIdle(); }
};

TEST_F(GraphInteraction, twoPointsOfTravelIsAClickAndThreePanByAllThreeAtOnce) {
    struct Case {
        const char* on;
        double travel;
        std::optional<std::string> selected;
        double panned;
    } cases[] = {{"alma", 0, "alma", 0}, {"alma", 2, "alma", 0}, {"alma", 3, std::nullopt, 3},
                 {"empty", 2, std::nullopt, 0}, {"bo", 10, std::nullopt, 10}};
    std::vector<bool> panning;
    QObject::connect(&view, &GraphInteractionView::panningChanged, [&](bool on) { panning.push_back(on); });
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.on << " " << c.travel);
        model->select(std::nullopt);
        panning.clear();
        const auto before = model->viewport()->center;
        const QPointF start = std::string(c.on) == "empty" ? empty() : at(c.on);
        click(start, c.travel);
        const auto after = model->viewport()->center;
        EXPECT_EQ(*model->selection(), c.selected ? std::optional(gid(*c.selected)) : std::nullopt);
        EXPECT_NEAR((before.x - after.x) * model->viewport()->scale, c.panned, 1e-9);
        EXPECT_FALSE(view.isPanning());
        EXPECT_FALSE(view.isDragging());
        EXPECT_EQ(panning, (c.panned > 0 ? std::vector<bool>{true, false} : std::vector<bool>{}));
    }
}

TEST_F(GraphInteraction, aClickOnEmptySpaceClearsTheSelectionAndARightClickThereKeepsIt) {
    click(at("bo"));
    ASSERT_EQ(*model->selection(), gid("bo"));
    QSignalSpy menus(&view, &GraphInteractionView::contextMenuRequested);
    mouse(QEvent::MouseButtonPress, empty(), Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, empty(), Qt::RightButton);
    EXPECT_EQ(*model->selection(), gid("bo"));
    EXPECT_EQ(menus.count(), 0);
    EXPECT_FALSE(view.contextMenu(empty()).has_value());
    click(empty());
    EXPECT_EQ(*model->selection(), std::nullopt);
}

TEST_F(GraphInteraction, aDoubleClickSelectsThenExpandsAndOnEmptySpaceClearsTwiceAndExpandsNothing) {
    mouse(QEvent::MouseButtonPress, at("cy"));
    mouse(QEvent::MouseButtonRelease, at("cy"));
    EXPECT_EQ(*model->selection(), gid("cy"));
    mouse(QEvent::MouseButtonPress, at("cy"));
    mouse(QEvent::MouseButtonDblClick, at("cy"));
    mouse(QEvent::MouseButtonRelease, at("cy"));
    provider->waitForCalls(2);
    EXPECT_EQ(provider->queries().back().focus, gid("cy"));
    settle();

    const std::size_t calls = provider->calls();
    for (int i = 0; i < 2; ++i) {
        mouse(QEvent::MouseButtonPress, empty());
        if (i == 1) mouse(QEvent::MouseButtonDblClick, empty());
        mouse(QEvent::MouseButtonRelease, empty());
        EXPECT_EQ(*model->selection(), std::nullopt);
    }
    settle();
    EXPECT_EQ(provider->calls(), calls);
}

TEST_F(GraphInteraction, aRightClickOnAnEntitySelectsItAndOffersItsThreeActions) {
    QSignalSpy menus(&view, &GraphInteractionView::contextMenuRequested);
    bool opened = false;
    model->onOpenEntity = [&](const TypedID<Node>& id) { opened = id == gid("bo"); };
    mouse(QEvent::MouseButtonPress, at("bo"), Qt::RightButton);
    EXPECT_EQ(*model->selection(), gid("bo"));
    ASSERT_EQ(menus.count(), 1);
    EXPECT_EQ(menus.at(0).at(0).toString(), "Bo");
    EXPECT_EQ(menus.at(0).at(1).toStringList(), (QStringList{"Open Bo", "Center Graph Here", "Show Connections"}));

    view.runMenuItem(0);
    EXPECT_TRUE(opened);
    view.runMenuItem(1);
    provider->waitForCalls(2);
    settle();
    EXPECT_EQ(*model->focus(), gid("bo"));
    const std::size_t calls = provider->calls();
    view.runMenuItem(2);
    provider->waitForCalls(calls + 1);
    EXPECT_EQ(provider->queries().back().maxNodes, GraphExplorerViewModel::expansionBudget);
    settle();
    view.runMenuItem(7);  // out of range: nothing
}

TEST_F(GraphInteraction, wheelsZoomByLinesTrackpadsPanAndZoomOnlyWithCtrlAndPinchesZoomByOnePlusTheirValue) {
    struct Case {
        const char* name;
        std::function<void(GraphInteraction&)> act;
        double factor;
        double panX;
    };
    const std::vector<Case> cases = {
        {"one wheel line", [](GraphInteraction& t) { t.wheel({}, {0, 120}); }, std::exp(0.1), 0},
        {"one wheel line back", [](GraphInteraction& t) { t.wheel({}, {0, -120}); }, std::exp(-0.1), 0},
        {"wheel with Ctrl", [](GraphInteraction& t) { t.wheel({}, {0, 120}, Qt::ControlModifier); }, std::exp(0.1), 0},
        {"trackpad", [](GraphInteraction& t) { t.wheel({7, 1}, {14, 2}); }, 1, 7},
        {"trackpad with Ctrl", [](GraphInteraction& t) { t.wheel({0, 1}, {0, 2}, Qt::ControlModifier); }, std::exp(0.01), 0},
        {"pinch in", [](GraphInteraction& t) { t.gesture(Qt::ZoomNativeGesture, -0.2, {300, 200}); }, 0.8, 0},
        {"pinch out", [](GraphInteraction& t) { t.gesture(Qt::ZoomNativeGesture, 0.25, {300, 200}); }, 1.25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->fitToContent();
        const auto before = *model->viewport();
        c.act(*this);
        const auto after = *model->viewport();
        EXPECT_NEAR(after.scale / before.scale, c.factor, 1e-9);
        EXPECT_NEAR((before.center.x - after.center.x) * after.scale, c.panX, 1e-9);
    }
}

TEST_F(GraphInteraction, aSmartZoomTogglesAtThePointer) {
    model->fitToContent();
    const double fitted = model->viewport()->scale;
    gesture(Qt::SmartZoomNativeGesture, 0, at("bo"));
    settle();
    EXPECT_NE(model->viewport()->scale, fitted);
}

TEST_F(GraphInteraction, keysActOnTheModelAndTheRestReachTheWindow) {
    struct Case {
        const char* name;
        int code;
        QString text;
        Qt::KeyboardModifiers held;
        bool consumed;
    } cases[] = {
        {"Ctrl+0", Qt::Key_0, "0", Qt::ControlModifier, false},
        {"Alt+e", Qt::Key_E, "e", Qt::AltModifier, false},
        {"Super+c", Qt::Key_C, "c", Qt::MetaModifier, false},
        {"Ctrl+F", Qt::Key_F, "\x06", Qt::ControlModifier, false},
        {"x", Qt::Key_X, "x", Qt::NoModifier, false},
        {"Tab", Qt::Key_Tab, "\t", Qt::NoModifier, false},
        {"no text", Qt::Key_F5, "", Qt::NoModifier, false},
        {"e with nothing selected", Qt::Key_E, "e", Qt::NoModifier, true},
        {"c with nothing selected", Qt::Key_C, "c", Qt::NoModifier, true},
        {"Escape with nothing selected", Qt::Key_Escape, "\x1b", Qt::NoModifier, true},
        {"0", Qt::Key_0, "0", Qt::NoModifier, true},
        {"plus (Shift is no modifier here)", Qt::Key_Plus, "+", Qt::ShiftModifier, true},
        {"keypad Enter", Qt::Key_Enter, "\r", Qt::KeypadModifier, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->select(std::nullopt);
        EXPECT_EQ(key(c.code, c.text, c.held), c.consumed);
        EXPECT_EQ(*model->selection(), std::nullopt);
    }
}

TEST_F(GraphInteraction, zoomKeysArrowsEscapeCentreExpandAndReturnOnASelection) {
    model->fitToContent();
    const double fitted = model->viewport()->scale;
    key(Qt::Key_Equal, "=");
    EXPECT_NEAR(model->viewport()->scale, fitted * GraphExplorerViewModel::zoomInStep, 1e-9);
    key(Qt::Key_Underscore, "_", Qt::ShiftModifier);
    EXPECT_NEAR(model->viewport()->scale, fitted, 1e-9);
    key(Qt::Key_Minus, "-");
    key(Qt::Key_0, "0");
    EXPECT_NEAR(model->viewport()->scale, fitted, 1e-9);

    model->select(gid("alma"));
    key(Qt::Key_Right);
    EXPECT_EQ(*model->selection(), gid("bo"));
    key(Qt::Key_Left);
    EXPECT_EQ(*model->selection(), gid("alma"));
    key(Qt::Key_Down);
    EXPECT_EQ(*model->selection(), gid("cy"));

    std::optional<TypedID<Node>> opened;
    model->onOpenEntity = [&](const TypedID<Node>& id) { opened = id; };
    EXPECT_TRUE(key(Qt::Key_Return, "\r"));
    EXPECT_EQ(opened, gid("cy"));

    EXPECT_TRUE(key(Qt::Key_C, "c"));
    provider->waitForCalls(2);
    settle();
    EXPECT_EQ(*model->focus(), gid("cy"));
    const std::size_t calls = provider->calls();
    EXPECT_TRUE(key(Qt::Key_E, "e"));
    provider->waitForCalls(calls + 1);
    EXPECT_EQ(provider->queries().back().maxNodes, GraphExplorerViewModel::expansionBudget);
    settle();

    EXPECT_TRUE(key(Qt::Key_Escape, "\x1b"));
    EXPECT_EQ(*model->selection(), std::nullopt);
}

TEST_F(GraphInteraction, theCursorShowsTheHandsAndThePointingHandAtOnceAfterAPanEndsOverAnEntity) {
    hoverTo(empty());
    EXPECT_EQ(cursor(), Qt::OpenHandCursor);
    EXPECT_EQ(*model->hovered(), std::nullopt);
    hoverTo(at("alma"));
    EXPECT_EQ(cursor(), Qt::PointingHandCursor);
    EXPECT_EQ(*model->hovered(), gid("alma"));

    // A drag that carries an entity along ends with it under the pointer, with no hover since.
    hoverTo(empty());
    ASSERT_EQ(*model->hovered(), std::nullopt);
    const QPointF from = at("bo");
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, from + QPointF(5, 0));
    EXPECT_TRUE(view.isPanning());
    EXPECT_EQ(cursor(), Qt::ClosedHandCursor);
    const QPointF over = from + QPointF(25, 10);
    mouse(QEvent::MouseMove, over);
    mouse(QEvent::MouseButtonRelease, over);
    ASSERT_NEAR(at("bo").x(), over.x(), 1e-9);
    EXPECT_EQ(cursor(), Qt::PointingHandCursor);
    EXPECT_EQ(*model->hovered(), gid("bo"));

    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), over);
    send(leave);
    EXPECT_EQ(*model->hovered(), std::nullopt);
}

TEST_F(GraphInteraction, withTheModelGoneEventsChangeNothingAndKeysPassOn) {
    model->select(gid("alma"));
    const QPointF alma = at("alma");
    model.reset();
    main.drainUntilIdle();
    EXPECT_EQ(view.model(), nullptr);
    click(alma);
    click(alma, 10);
    wheel({}, {0, 120});
    gesture(Qt::ZoomNativeGesture, 0.5, alma);
    hoverTo(alma);
    EXPECT_FALSE(view.contextMenu(alma).has_value());
    EXPECT_FALSE(key(Qt::Key_Escape, "\x1b"));
    EXPECT_FALSE(key(Qt::Key_0, "0"));
    EXPECT_FALSE(view.isDragging());
}

}  // namespace
}  // namespace daxel::test
