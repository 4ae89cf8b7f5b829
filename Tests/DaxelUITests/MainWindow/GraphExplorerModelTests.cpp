// The Graph section's model on virtual time: loading and the layout stream, the camera, selection,
// moves, search, expansion and the filters, against a scripted provider and a scripted engine.

#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"
#include "DaxelUITests/Support/PumpedMainActor.hpp"
#include "DaxelUITests/MainWindow/GraphTestSupport.hpp"

#include "DaxelCore/GraphLayout/GraphNodeMetrics.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <stdexcept>
#include <thread>

namespace daxel::test {
namespace {

using ui::GraphExplorerViewModel;
using ui::GraphFilters;
using ui::GraphTimeWindow;
using Phase = GraphExplorerViewModel::Phase;
using namespace std::chrono_literals;

TypedID<Node> nid(const std::string& id) { return TypedID<Node>(id); }

/// Three people in a row, a–b–c, and a self-loop on c.
GraphSnapshot triple() {
    GraphSnapshot s;
    s.nodes = {graphNode("a", "Alma", 1), graphNode("b", "Bea", 2), graphNode("c", "Cato", 3)};
    s.edges = {graphEdge("e1", "a", "b"), graphEdge("e2", "b", "c"), graphEdge("e3", "c", "c")};
    return s;
}

GraphLayout tripleLayout(bool settled = false, double spread = 100) {
    return graphLayout({{nid("a"), {-spread, 0}}, {nid("b"), {0, 0}}, {nid("c"), {spread, 0}}}, settled);
}

class GraphModel : public ::testing::Test {
protected:
    PumpedMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(scheduler, Date(800'000'000));
    std::shared_ptr<ScriptedGraphProvider> provider = std::make_shared<ScriptedGraphProvider>();
    std::shared_ptr<ScriptedLayoutEngine> engine = std::make_shared<ScriptedLayoutEngine>();
    std::unique_ptr<GraphExplorerViewModel> model;

    void SetUp() override { make(); }

    void make(GraphExplorerViewModel::Lookup lookup = {}, int64_t maxNodes = 500) {
        model = std::make_unique<GraphExplorerViewModel>(provider, engine, clock, std::move(lookup),
                                                         ForceLayoutParameters{60, 300, 0.02, 0.9, 400, 0.05, 24301},
                                                         maxNodes, main, scheduler);
    }

    /// Loads `snapshot` and waits for its layout run to have started.
    void load(const GraphSnapshot& snapshot) {
        provider->answerAlways(snapshot);
        const std::size_t runs = engine->runCount();
        model->reload();
        main.runUntil([&] { return !model->isLoadPending(); });
        if (!snapshot.nodes.empty()) {
            EXPECT_EQ(engine->runCount(), runs + 1);
        }
    }
    /// Yields a frame on the newest run and waits until the model has taken it.
    void yieldFrame(const GraphLayout& layout) {
        const int64_t before = framesTaken;
        auto observation = model->layout().observe([&](const auto&) { ++framesTaken; });
        engine->last()->continuation.yield(layout);
        main.runUntil([&] { return framesTaken > before || *model->layout() == layout; });
    }
    void showFrame(const GraphLayout& layout) {
        yieldFrame(layout);
        ASSERT_EQ(*model->layout(), layout);
    }
    /// Runs the camera animation on virtual time until it ends.
    void finishAnimation() {
        for (int i = 0; i < 400 && model->isAnimating(); ++i) {
            scheduler.advance(16ms);
            main.drain();
        }
        ASSERT_FALSE(model->isAnimating());
    }
    void advance(std::chrono::milliseconds by) {
        scheduler.advance(by);
        main.drain();
    }
    /// Waits until the started asynchronous operation called its `done`.
    void await(const std::function<void(GraphExplorerViewModel::Done)>& start) {
        bool done = false;
        start([&] { done = true; });
        main.runUntil([&] { return done; });
    }

    int64_t framesTaken = 0;
};

// MARK: - Loading and the layout stream

TEST_F(GraphModel, aLoadAppliesTheSnapshotWithItsTablesAndStartsALayoutRunFromTheShownLayout) {
    EXPECT_EQ(*model->phase(), Phase::idle());
    provider->hold();
    provider->answerAlways(triple());
    model->reload();
    EXPECT_EQ(*model->phase(), Phase::loading());
    provider->resume();
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(*model->phase(), Phase::loaded());
    EXPECT_TRUE(*model->isArranging());
    EXPECT_EQ(model->nodesByID().size(), 3u);
    EXPECT_EQ(model->adjacency().at(nid("c")).size(), 3u) << "a self-loop is listed twice";
    EXPECT_EQ(model->adjacency().at(nid("a")).size(), 1u);
    EXPECT_DOUBLE_EQ(model->radii().at(nid("c")), GraphNodeMetrics::radius(3));
    ASSERT_EQ(engine->runCount(), 1u);
    EXPECT_FALSE(engine->run(0)->previous.has_value());

    showFrame(tripleLayout());
    EXPECT_EQ(model->spatialIndex().hitTest(GraphPoint{100, 0}, 0), nid("c")) << "the index follows the frame";
    load(triple());
    ASSERT_EQ(engine->runCount(), 2u);
    EXPECT_EQ(engine->run(1)->previous, tripleLayout()) << "the next run starts from the shown layout";
    EXPECT_EQ(*model->phase(), Phase::loaded());
}

TEST_F(GraphModel, onlyTheNewestLoadIsAppliedAndAStaleFailureLeavesNoTrace) {
    GraphSnapshot first = triple();
    GraphSnapshot second;
    second.nodes = {graphNode("z", "Zeno")};
    provider->hold();
    provider->setAnswer([&](const GraphQuery&, std::size_t index) -> GraphSnapshot {
        if (index == 0) return first;
        if (index == 1 || index == 3) return second;
        throw std::runtime_error("disk gone");
    });
    // Each load runs on a thread of its own: waiting for its call fixes which call is which.
    model->reload();
    provider->waitForCalls(1);
    model->reload();
    provider->waitForCalls(2);
    provider->release(1);
    main.runUntil([&] { return !model->isLoadPending(); });
    provider->release(0);
    main.drainUntilIdle();
    EXPECT_EQ(*model->snapshot(), second);

    // A failure of a load that a newer one replaced changes nothing.
    model->reload();  // call 2 fails, but is replaced
    provider->waitForCalls(3);
    model->reload();  // call 3 succeeds
    provider->waitForCalls(4);
    provider->release(3);
    main.runUntil([&] { return !model->isLoadPending(); });
    provider->release(2);
    main.drainUntilIdle();
    EXPECT_EQ(*model->phase(), Phase::loaded());
    model->reload();  // call 4 fails and is the newest
    provider->release(4);
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(*model->phase(), Phase::failed("disk gone"));
    EXPECT_EQ(*model->snapshot(), second) << "the shown graph stays";
    EXPECT_FALSE(*model->isArranging());
    EXPECT_TRUE(engine->last()->cancelled->load()) << "the run of the kept graph is stopped";
}

TEST_F(GraphModel, anEmptyResultShowsNoLayoutAndLeavesTheCamera) {
    load(triple());
    model->setViewSize(800, 600);
    showFrame(tripleLayout());
    const auto camera = *model->viewport();
    load(GraphSnapshot{});
    EXPECT_EQ(*model->phase(), Phase::loaded());
    EXPECT_FALSE(model->layout()->has_value());
    EXPECT_FALSE(*model->isArranging());
    EXPECT_TRUE(model->spatialIndex().isEmpty());
    EXPECT_EQ(*model->viewport(), camera);
}

TEST_F(GraphModel, aReloadKeepsTheGraphOnScreenAndDropsTheRunningRunsNextFrame) {
    load(triple());
    showFrame(tripleLayout());
    const auto held = provider->calls();
    provider->hold();
    model->reload();
    EXPECT_EQ(*model->phase(), Phase::loaded()) << "the old graph stays while the new one loads";
    const auto run = engine->last();
    run->continuation.yield(tripleLayout(false, 300));
    main.runUntil([&] { return !model->isLayoutRunning(); });
    EXPECT_EQ(*model->layout(), tripleLayout()) << "the stale frame is not shown";
    EXPECT_TRUE(*model->isArranging()) << "kept until the new result arrives";
    // The consumer drops the stream on its own thread, posting nothing more.
    while (!run->cancelled->load()) std::this_thread::yield();
    provider->release(held);
    main.runUntil([&] { return !model->isLoadPending(); });
}

TEST_F(GraphModel, theMemoryChangingFillsAnEmptyGraphAndMergesIntoAShownOne) {
    model->memoryChanged();
    EXPECT_EQ(provider->calls(), 0u) << "a graph never shown loads when it is shown";

    // Loaded while the memory was empty: "No entities yet" until the memory changes.
    load(GraphSnapshot{});
    GraphSnapshot first;
    first.nodes = {graphNode("a", "Alma", 1), graphNode("b", "Bea", 1)};
    first.edges = {graphEdge("e1", "a", "b")};
    provider->answerAlways(first);
    model->memoryChanged();
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(model->nodesByID().size(), 2u);
    ASSERT_EQ(engine->runCount(), 1u);
    const GraphLayout shown = graphLayout({{nid("a"), {-50, 0}}, {nid("b"), {50, 0}}}, true);
    showFrame(shown);
    model->select(nid("a"));

    // New and renamed entities join the graph on screen; the run starts from the shown positions.
    GraphSnapshot grown = triple();
    grown.nodes[1].name = "Beatrice";
    provider->answerAlways(grown);
    model->memoryChanged();
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(model->nodesByID().size(), 3u);
    EXPECT_EQ(model->nodesByID().at(nid("b")).name, "Beatrice");
    EXPECT_EQ(*model->selection(), nid("a")) << "the selection stays";
    ASSERT_EQ(engine->runCount(), 2u);
    EXPECT_EQ(engine->last()->previous, shown) << "settled nodes seed the new run";

    // Nothing new: no new run.
    model->memoryChanged();
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(engine->runCount(), 2u);

    // A report during a load refreshes once that load is in.
    provider->hold();
    const auto before = provider->calls();
    model->reload();
    model->memoryChanged();
    provider->resume();
    main.runUntil([&] { return !model->isLoadPending() && provider->calls() == before + 2; });
    EXPECT_EQ(provider->calls(), before + 2);
}

TEST_F(GraphModel, withReducedMotionOnlyTheSettledFrameIsShown) {
    struct Case {
        const char* name;
        bool settledFrame;
    };
    for (const Case c : {Case{"with a settled frame", true}, Case{"ending without one", false}}) {
        SCOPED_TRACE(c.name);
        make();
        model->reduceMotion.set(true);
        load(triple());
        model->setViewSize(800, 600);
        int64_t shown = 0;
        auto observation = model->layout().observe([&](const auto&) { ++shown; });
        const auto run = engine->last();
        for (int i = 0; i < 3; ++i) run->continuation.yield(tripleLayout(false, 50.0 + i));
        if (c.settledFrame) run->continuation.yield(tripleLayout(true));
        run->continuation.finish();
        main.runUntil([&] { return !model->isLayoutRunning(); });
        EXPECT_FALSE(*model->isArranging());
        if (c.settledFrame) {
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(*model->layout(), tripleLayout(true));
        } else {
            EXPECT_EQ(shown, 0);
            EXPECT_FALSE(model->layout()->has_value());
        }
    }
}

TEST_F(GraphModel, eachFrameRefitsWhileTheCameraFollows) {
    load(triple());
    model->setViewSize(1000, 600);
    showFrame(tripleLayout(false, 100));
    EXPECT_DOUBLE_EQ(model->viewport()->scale, 1.6) << "a small graph is fitted at most at 1.6";
    showFrame(tripleLayout(false, 1000));
    EXPECT_DOUBLE_EQ(model->viewport()->scale, (1000 - 96) / 2000.0);
    EXPECT_EQ(model->viewport()->center, (GraphPoint{0, 0}));
    model->pan(10, 0);
    const auto panned = *model->viewport();
    showFrame(tripleLayout(true, 500));
    EXPECT_EQ(*model->viewport(), panned) << "after a pan the camera stays";
    EXPECT_FALSE(*model->isArranging());
}

// Ten entities round a ring twice as wide as it is high at 800×600, the longest names at its sides
// (where centres 48 points in leave them cut): the fit draws every disc and every name it writes
// inside the canvas, with and without one selected, however the ring turns.
TEST_F(GraphModel, theFitDrawsEveryNameInsideTheCanvas) {
    GraphSnapshot ring;
    const std::vector<std::string> names{"Port of Rotterdam Authority", "Alma Reyes", "Bea", "Rotterdam Crane Works",
                                         "Cato", "Harbour Bridge Authority", "The Venue on the Maas", "Ada", "Noor",
                                         "Zeno"};
    for (std::size_t i = 0; i < names.size(); ++i)
        ring.nodes.push_back(graphNode("n" + std::to_string(i), names[i], static_cast<int64_t>(i % 3)));
    load(ring);
    model->setViewSize(800, 600);
    for (const double turn : {0.0, 0.3}) {
        std::map<TypedID<Node>, GraphPoint> positions;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const double angle = turn + 2 * M_PI * static_cast<double>(i) / static_cast<double>(names.size());
            positions[nid("n" + std::to_string(i))] = {300 * std::cos(angle), 150 * std::sin(angle)};
        }
        for (const bool selected : {false, true}) {
            model->select(selected ? std::optional(nid("n8")) : std::nullopt);
            showFrame(graphLayout(positions, true));
            model->fitToContent();
            finishAnimation();
            const auto plan = GraphRenderPlanner::plan(model->renderInput());
            const std::string where = "turned " + std::to_string(turn) + (selected ? ", one selected" : "");
            EXPECT_GE(plan.level, GraphDetailLevel::standard) << where << ": names are drawn";
            EXPECT_FALSE(plan.labels.empty()) << where;
            for (const auto& label : plan.labels) {
                EXPECT_GE(label.frame.x, 0) << where << ": " << label.text;
                EXPECT_LE(label.frame.x + label.frame.width, 800) << where << ": " << label.text;
                EXPECT_LE(label.frame.y + label.frame.height, 600) << where << ": " << label.text;
            }
            for (const auto& node : plan.nodes) {
                EXPECT_GE(node.center.x - node.radius, 0) << where;
                EXPECT_LE(node.center.x + node.radius, 800) << where;
                EXPECT_GE(node.center.y - node.radius, 0) << where;
            }
        }
    }
}

TEST_F(GraphModel, aNewSnapshotDropsAMissingSelectionAndHoverButKeepsTheFocus) {
    load(triple());
    model->select(nid("a"));
    model->hover(nid("b"));
    const auto held = provider->calls();
    provider->hold();
    model->focusOn(nid("a"));
    provider->answerAlways(GraphSnapshot{{graphNode("c", "Cato")}, {}, {}, false});
    provider->release(held);
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(*model->selection(), std::nullopt);
    EXPECT_EQ(*model->hovered(), std::nullopt);
    EXPECT_EQ(*model->focus(), nid("a"));
    EXPECT_EQ(model->summary(), "1 entity, 0 connections") << "no centre while the focus is not shown";
}

TEST_F(GraphModel, theSummaryCountsWithTheSingularOnlyForOne) {
    struct Case {
        GraphSnapshot snapshot;
        std::optional<TypedID<Node>> focus;
        const char* expected;
    };
    GraphSnapshot truncated = triple();
    truncated.truncated = true;
    GraphSnapshot many;
    for (int i = 0; i < 1234; ++i) many.nodes.push_back(graphNode("n" + std::to_string(i), "N"));
    const std::vector<Case> cases = {
        {GraphSnapshot{}, std::nullopt, "0 entities, 0 connections"},
        {GraphSnapshot{{graphNode("a", "Alma")}, {}, {}, false}, std::nullopt, "1 entity, 0 connections"},
        {GraphSnapshot{{graphNode("a", "Alma"), graphNode("b", "Bea")}, {graphEdge("e", "a", "b")}, {}, false},
         std::nullopt, "2 entities, 1 connection"},
        {truncated, nid("b"), "3 entities, 3 connections, centered on Bea, showing the closest or best connected only"},
        {many, std::nullopt, "1,234 entities, 0 connections"},
    };
    // Counts are grouped as the user's locale groups them.
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        make();
        if (c.focus) model->focusOn(*c.focus);
        load(c.snapshot);
        EXPECT_EQ(model->summary(), c.expected);
    }
    icu::Locale::setDefault(previous, status);
}

TEST_F(GraphModel, aSecondNoticeWithinFourSecondsReplacesTheFirstAndStaysFourSeconds) {
    load(triple());
    model->searchText.set("nobody");
    await([&](auto done) { model->submitSearch(done); });
    EXPECT_EQ(*model->notice(), "No entity named “nobody” in this view.");
    advance(3000ms);
    model->searchText.set("  ghost ");
    await([&](auto done) { model->submitSearch(done); });
    EXPECT_EQ(*model->notice(), "No entity named “ghost” in this view.");
    advance(3000ms);
    EXPECT_EQ(*model->notice(), "No entity named “ghost” in this view.");
    advance(1000ms);
    EXPECT_EQ(*model->notice(), std::nullopt);

    model->searchText.set("x");
    await([&](auto done) { model->submitSearch(done); });
    model->dismissNotice();
    EXPECT_EQ(*model->notice(), std::nullopt);
}

TEST_F(GraphModel, waitUntilIdleReturnsOnceTheLoadAndTheRunHaveEnded) {
    provider->answerAlways(triple());
    model->reload();
    bool idle = false;
    model->waitUntilIdle([&] { idle = true; });
    main.runUntil([&] { return engine->runCount() == 1; });
    EXPECT_FALSE(idle);
    engine->last()->continuation.yield(tripleLayout(true));
    engine->last()->continuation.finish();
    main.runUntil([&] { return idle; });
    EXPECT_EQ(*model->layout(), tripleLayout(true));
}

// MARK: - Camera

TEST_F(GraphModel, sizeReportsFitFirstAndLaterOnlyWhileFollowing) {
    load(triple());
    showFrame(tripleLayout(false, 1000));
    model->pan(5, 5);  // no longer follows
    model->setViewSize(1000, 600);
    EXPECT_DOUBLE_EQ(model->viewport()->scale, (1000 - 96) / 2000.0) << "the first report always fits";
    int64_t changes = 0;
    auto observation = model->viewport().observe([&](const auto&) { ++changes; });
    model->setViewSize(1000, 600);
    EXPECT_EQ(changes, 0) << "the same size twice does nothing";
    model->pan(10, 0);
    const auto camera = *model->viewport();
    model->setViewSize(1200, 700);
    EXPECT_EQ(model->viewport()->center, camera.center);
    EXPECT_EQ(model->viewport()->scale, camera.scale);
    EXPECT_EQ(model->viewport()->viewWidth, 1200);
    model->fitToContent();
    finishAnimation();
    model->setViewSize(2000, 700);
    EXPECT_DOUBLE_EQ(model->viewport()->scale, (2000 - 96) / 2000.0) << "following again, a new size refits";
}

TEST_F(GraphModel, panAndZoomMoveTheCameraAtOnceAndHoldTheScale) {
    load(triple());
    model->setViewSize(800, 600);
    showFrame(tripleLayout());
    model->zoom(2 / model->viewport()->scale, GraphPoint{400, 300});
    ASSERT_DOUBLE_EQ(model->viewport()->scale, 2);
    const double x = model->viewport()->center.x;
    model->pan(10, 0);
    EXPECT_DOUBLE_EQ(model->viewport()->center.x, x - 5);
    EXPECT_FALSE(model->followsLayout());

    struct Case {
        const char* name;
        double scale;
        bool zoomIn;
        double expected;
    };
    model->reduceMotion.set(true);
    for (const Case c : {Case{"in at the top", 6, true, 6}, Case{"out at the bottom", 0.01, false, 0.01},
                         Case{"in", 1, true, 1.5}, Case{"out", 1.5, false, 1}}) {
        SCOPED_TRACE(c.name);
        model->zoom(c.scale / model->viewport()->scale, GraphPoint{0, 0});
        ASSERT_NEAR(model->viewport()->scale, c.scale, 1e-12);
        if (c.zoomIn) model->zoomIn();
        else model->zoomOut();
        EXPECT_NEAR(model->viewport()->scale, c.expected, 1e-12);
        EXPECT_FALSE(model->isAnimating()) << "reduced motion jumps";
    }
    const auto camera = *model->viewport();
    model->zoom(-1, GraphPoint{0, 0});
    model->zoom(std::nan(""), GraphPoint{0, 0});
    EXPECT_EQ(*model->viewport(), camera);
}

TEST_F(GraphModel, theSmartZoomClosesInOrReturnsToTheFit) {
    struct Case {
        const char* name;
        double scale;        // the camera's before the gesture
        double spread;       // half the layout's width: decides the fitted scale
        double expected;
        bool follows;
    };
    // A view of 896 + 96 points wide fits a layout 2 × spread wide at 896 / (2 × spread).
    const std::vector<Case> cases = {
        {"far out: by 1 / scale", 0.25, 1792, 1.0, false},
        {"above 1.5 × fit: back to the fit", 0.8, 896, 0.5, true},
        {"close: twice", 1.0, 224, 2.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        model->reduceMotion.set(true);
        load(triple());
        model->setViewSize(992, 20000);
        showFrame(tripleLayout(true, c.spread));  // with reduced motion only settled frames show
        model->zoom(c.scale / model->viewport()->scale, GraphPoint{496, 10000});
        model->toggleSmartZoom(GraphPoint{496, 10000});
        EXPECT_NEAR(model->viewport()->scale, c.expected, 1e-9);
        EXPECT_EQ(model->followsLayout(), c.follows);
    }
}

TEST_F(GraphModel, withoutALayoutFitAndSmartZoomChangeNothing) {
    model->pan(1, 1);
    model->fitToContent();
    model->toggleSmartZoom(GraphPoint{0, 0});
    EXPECT_FALSE(model->followsLayout());
    EXPECT_FALSE(model->isAnimating());
}

TEST_F(GraphModel, theCameraSpringsToItsTargetAndAPanStopsIt) {
    load(triple());
    model->setViewSize(800, 600);
    showFrame(tripleLayout());
    const double start = model->viewport()->scale;
    model->zoomIn();
    EXPECT_TRUE(model->isAnimating());
    EXPECT_DOUBLE_EQ(model->viewport()->scale, start) << "nothing moves before the first frame";
    advance(16ms);
    const double firstFrame = model->viewport()->scale;
    EXPECT_GT(firstFrame, start);
    EXPECT_LT(firstFrame, start * 1.5);
    finishAnimation();
    EXPECT_DOUBLE_EQ(model->viewport()->scale, GraphViewport::clampScale(start * 1.5)) << "it snaps onto the target";

    model->zoomOut();
    advance(16ms);
    model->pan(3, 0);
    const auto stopped = *model->viewport();
    EXPECT_FALSE(model->isAnimating());
    advance(200ms);
    EXPECT_EQ(*model->viewport(), stopped);
}

TEST_F(GraphModel, aStalledFrameAdvancesTheSpringByAtMostAFiftiethOfASecond) {
    load(triple());
    model->setViewSize(800, 600);
    showFrame(tripleLayout());
    GraphViewport target = *model->viewport();
    target.zoom(1.5, GraphPoint{400, 300});
    ViewportAnimation reference(*model->viewport(), target, CriticallyDampedSpring(0.35));
    model->zoomIn();
    scheduler.advance(16ms);
    scheduler.advance(500ms);  // the main actor is busy: the frame runs late
    main.drain();
    EXPECT_DOUBLE_EQ(model->viewport()->scale, reference.step(0.05).scale);
}

TEST_F(GraphModel, showOverviewClearsTheFocusAndReloadsEvenWithoutOne) {
    load(triple());
    const auto calls = provider->calls();
    model->showOverview();
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(provider->calls(), calls + 1);
    model->focusOn(nid("b"), 2);
    main.runUntil([&] { return !model->isLoadPending(); });
    model->showOverview();
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(*model->focus(), std::nullopt);
    EXPECT_EQ(*model->depth(), 2);
    EXPECT_EQ(*model->selection(), nid("b"));
    EXPECT_FALSE(provider->queries().back().focus.has_value());
}

// MARK: - Selection, moves and search

TEST_F(GraphModel, selectionAndHover) {
    load(triple());
    int64_t changes = 0;
    auto observation = model->selection().observe([&](const auto&) { ++changes; });
    model->select(nid("a"));
    model->select(nid("a"));
    EXPECT_EQ(changes, 1) << "selecting the selected entity again notifies nobody";
    model->select(nid("ghost"));
    EXPECT_EQ(*model->selection(), std::nullopt) << "an unknown entity deselects";
    model->hover(nid("ghost"));
    EXPECT_EQ(*model->hovered(), nid("ghost")) << "hover passes the id on unchecked";
    model->select(nid("b"));
    EXPECT_EQ(model->selectedNode()->name, "Bea");
    EXPECT_EQ(*model->focus(), std::nullopt) << "selecting never focuses";
}

TEST_F(GraphModel, theHitTestAllowsFourScreenPointsAtAnyZoom) {
    load(triple());
    model->setViewSize(800, 600);
    showFrame(tripleLayout(false, 100));
    model->zoom(2 / model->viewport()->scale, GraphPoint{400, 300});
    const double r = model->radii().at(nid("b")) * 2;  // node b at the view centre, in points
    struct Case {
        double dx;
        bool hits;
    };
    for (const Case c : {Case{0, true}, Case{r + 3.9, true}, Case{r + 4.1, false}}) {
        SCOPED_TRACE(c.dx);
        EXPECT_EQ(model->node(GraphPoint{400 + c.dx, 300}).has_value(), c.hits);
    }
}

TEST_F(GraphModel, arrowKeysWalkTheGraphAndBringTheSelectionIntoView) {
    load(triple());
    model->setViewSize(800, 600);
    model->reduceMotion.set(true);
    showFrame(graphLayout({{nid("a"), {-100, 0}}, {nid("b"), {0, 0}}, {nid("c"), {100, 0}}}, true));
    model->zoom(1 / model->viewport()->scale, GraphPoint{400, 300});
    model->pan(450, 0);  // the view's centre is now at x = -450: a sits 50 points from the right edge
    model->moveSelection(GraphDirection::right);
    EXPECT_EQ(*model->selection(), nid("a")) << "without a selection: the node nearest the centre";
    EXPECT_EQ(model->viewport()->center, (GraphPoint{-100, 0})) << "within 60 points of an edge: recentred";
    model->moveSelection(GraphDirection::right);
    EXPECT_EQ(*model->selection(), nid("b"));
    model->moveSelection(GraphDirection::up);
    EXPECT_EQ(*model->selection(), nid("b")) << "nothing lies that way";
}

TEST_F(GraphModel, revealingRecentresOnlyWithinSixtyPointsOfAnEdge) {
    struct Case {
        double distanceFromLeft;
        bool recentres;
    };
    for (const Case c : {Case{59, true}, Case{60, false}}) {
        SCOPED_TRACE(c.distanceFromLeft);
        make();
        model->reduceMotion.set(true);
        load(triple());
        model->setViewSize(800, 600);
        showFrame(tripleLayout(true));
        model->zoom(1 / model->viewport()->scale, GraphPoint{400, 300});
        model->pan(c.distanceFromLeft - 300, 0);  // a (at -100) lies that far from the left edge
        model->select(nid("c"));
        model->moveSelection(GraphDirection::left);  // to b, then a
        model->moveSelection(GraphDirection::left);
        ASSERT_EQ(*model->selection(), nid("a"));
        EXPECT_EQ(model->viewport()->center == (GraphPoint{-100, 0}), c.recentres);
    }
}

TEST_F(GraphModel, revealGoesToScaleOneFromBelowAFloorOfPointFour) {
    struct Case {
        double scale;
        double expected;
    };
    for (const Case c : {Case{0.3, 1.0}, Case{0.4, 0.4}, Case{2, 2}}) {
        SCOPED_TRACE(c.scale);
        make();
        load(triple());
        model->setViewSize(800, 600);
        showFrame(tripleLayout());
        model->zoom(c.scale / model->viewport()->scale, GraphPoint{0, 0});
        model->searchText.set("Cat");
        model->reveal(nid("c"));
        EXPECT_EQ(*model->searchText, "");
        EXPECT_EQ(*model->selection(), nid("c"));
        finishAnimation();
        EXPECT_NEAR(model->viewport()->scale, c.expected, 1e-12);
        EXPECT_EQ(model->viewport()->center, (GraphPoint{100, 0}));
    }
    model->reveal(nid("ghost"));
    EXPECT_EQ(*model->selection(), nid("c"));
}

TEST_F(GraphModel, searchRanksNameStartThenWordStartThenInsideThenDegreeThenName) {
    GraphSnapshot s;
    s.nodes = {graphNode("1", "Core team", 9), graphNode("2", "Blue Ore", 5), graphNode("3", "Oregon office", 1),
               graphNode("4", "Café Nord", 0), graphNode("5", "ORE 10", 1), graphNode("6", "ore 2", 1)};
    load(s);
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"ore", {"ore 2", "ORE 10", "Oregon office", "Blue Ore", "Core team"}},
        {"  cafe\n", {"Café Nord"}},
        {"NORD", {"Café Nord"}},
        {"   ", {}},
        {"xyz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        model->searchText.set(c.text);
        std::vector<std::string> names;
        for (const auto& n : model->searchResults()) names.push_back(n.name);
        EXPECT_EQ(names, c.names);
    }
    GraphSnapshot many;
    for (int i = 0; i < 12; ++i) many.nodes.push_back(graphNode("m" + std::to_string(i), "Match " + std::to_string(i)));
    load(many);
    model->searchText.set("match");
    EXPECT_EQ(model->searchResults().size(), 8u);
    EXPECT_EQ(model->searchResults()[1].name, "Match 1");
    EXPECT_EQ(model->searchResults()[2].name, "Match 2") << "digits compare by value";
}

TEST_F(GraphModel, submittingASearchRevealsAMatchOrAsksTheWholeMemory) {
    struct Case {
        const char* name;
        std::function<std::vector<TypedID<Node>>(const std::string&)> lookup;
        const char* text;
        std::optional<std::string> notice;
        std::optional<TypedID<Node>> focus;
    };
    const std::vector<Case> cases = {
        {"a match in view is revealed", [](const std::string&) { return std::vector<TypedID<Node>>{}; }, "bea",
         std::nullopt, std::nullopt},
        {"spaces do nothing", {}, "   ", std::nullopt, std::nullopt},
        {"no lookup", {}, " Zed ", "No entity named “Zed” in this view.", std::nullopt},
        {"the lookup fails",
         [](const std::string&) -> std::vector<TypedID<Node>> { throw std::runtime_error("index offline"); }, "Zed",
         "Search failed: index offline", std::nullopt},
        {"the lookup finds nothing", [](const std::string&) { return std::vector<TypedID<Node>>{}; }, "Zed",
         "Nothing in memory is called “Zed”.", std::nullopt},
        {"the lookup finds an entity",
         [](const std::string& text) {
             return text == "Zed" ? std::vector<TypedID<Node>>{nid("z"), nid("y")} : std::vector<TypedID<Node>>{};
         },
         "Zed", std::nullopt, nid("z")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.lookup);
        load(triple());
        model->setDepth(2);
        model->searchText.set(c.text);
        const auto calls = provider->calls();
        await([&](auto done) { model->submitSearch(done); });
        EXPECT_FALSE(*model->isSearchingMemory());
        EXPECT_EQ(*model->notice(), c.notice);
        EXPECT_EQ(*model->focus(), c.focus);
        if (c.focus) {
            EXPECT_EQ(*model->searchText, "");
            EXPECT_EQ(*model->depth(), 2) << "the view reloads around it at the current depth";
            main.runUntil([&] { return !model->isLoadPending(); });
            EXPECT_EQ(provider->queries().back().focus, c.focus);
            EXPECT_EQ(provider->queries().back().depth, 2);
        } else {
            EXPECT_EQ(provider->calls(), calls);
        }
    }
}

TEST_F(GraphModel, depthsAreHeldToOneThroughThreeAndOnlyAFocusReloads) {
    struct Case {
        int64_t asked;
        int64_t stored;
    };
    for (const Case c : {Case{5, 3}, Case{0, 1}, Case{-4, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.asked);
        make();
        load(triple());
        const auto calls = provider->calls();
        model->setDepth(c.asked);
        EXPECT_EQ(*model->depth(), c.stored);
        EXPECT_EQ(provider->calls(), calls) << "in the overview the depth is only stored";
        model->focusOn(nid("a"), c.asked);
        EXPECT_EQ(*model->depth(), c.stored);
        main.runUntil([&] { return !model->isLoadPending(); });
        EXPECT_EQ(provider->queries().back().depth, c.stored);
    }
    model->focusOn(nid("b"));
    EXPECT_EQ(*model->depth(), 2) << "no depth keeps the current one";
    main.runUntil([&] { return !model->isLoadPending(); });
    model->setDepth(3);
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(provider->queries().back().depth, 3) << "with a focus a new depth reloads";
}

TEST_F(GraphModel, connectionsAreOrderedByConfidenceThenDegreeThenName) {
    GraphSnapshot s;
    s.nodes = {graphNode("hub", "Hub"), graphNode("n10", "Node 10", 1), graphNode("n2", "Node 2", 1),
               graphNode("big", "Big", 7), graphNode("sure", "Sure", 0)};
    s.edges = {graphEdge("e1", "hub", "n10", 0.5), graphEdge("e2", "n2", "hub", 0.5), graphEdge("e3", "hub", "big", 0.5),
               graphEdge("e4", "hub", "sure", 0.9), graphEdge("e5", "hub", "ghost", 1.0) /* an end not in view */, graphEdge("e6", "hub", "hub", 0.1)};
    load(s);
    std::vector<std::string> names;
    for (const auto& c : model->connections(nid("hub"))) names.push_back(c.other.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Sure", "Big", "Node 2", "Node 10", "Hub", "Hub"}));
    EXPECT_TRUE(model->connections(nid("nobody")).empty());
    const auto counts = model->kindCounts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], (std::pair<NodeKind, int64_t>{NodeKind::person, 5}));
}

TEST_F(GraphModel, openPassesTheIdOnUncheckedAndOnlyWithAHandler) {
    load(triple());
    model->select(nid("a"));
    model->openSelection();  // no handler: nothing
    std::vector<TypedID<Node>> opened;
    model->onOpenEntity = [&](const TypedID<Node>& id) { opened.push_back(id); };
    model->openSelection();
    model->open(nid("ghost"));
    EXPECT_EQ(opened, (std::vector{nid("a"), nid("ghost")}));
}

// MARK: - Expansion

class GraphExpansion : public GraphModel {
protected:
    /// a–b shown around the focus a; b's neighbourhood holds c and d (and the edge a–b).
    void SetUp() override {
        make({}, 500);
        GraphSnapshot shown;
        shown.nodes = {graphNode("a", "Alma", 1), graphNode("b", "Bea", 1)};
        shown.edges = {graphEdge("ab", "a", "b")};
        shown.depthByNode = {{nid("a"), 0}, {nid("b"), 1}};
        around = shown;
        provider->setAnswer([this](const GraphQuery& q, std::size_t) {
            if (!q.focus || *q.focus == nid("a")) return around;
            return neighbourhood;
        });
        model->focusOn(nid("a"));
        main.runUntil([&] { return !model->isLoadPending(); });
        showFrame(graphLayout({{nid("a"), {0, 0}}, {nid("b"), {50, 0}}}));
    }
    void expand(const std::string& id) {
        await([&](auto done) { model->expand(nid(id), done); });
    }
    GraphSnapshot around;
    GraphSnapshot neighbourhood;
};

TEST_F(GraphExpansion, addedNeighboursAreMergedWithShiftedDepthsAndTold) {
    neighbourhood.nodes = {graphNode("b", "Bea", 3), graphNode("c", "Cato", 1), graphNode("d", "Dora", 1)};
    neighbourhood.edges = {graphEdge("ab", "a", "b"), graphEdge("bc", "b", "c"), graphEdge("bd", "b", "d")};
    neighbourhood.depthByNode = {{nid("b"), 0}, {nid("c"), 1}, {nid("d"), 1}};
    const int64_t generation = model->generation();
    expand("b");
    const auto query = provider->queries().back();
    EXPECT_EQ(query.focus, nid("b"));
    EXPECT_EQ(query.depth, 1);
    EXPECT_EQ(query.maxNodes, GraphExplorerViewModel::expansionBudget);
    EXPECT_EQ(model->snapshot()->nodes.size(), 4u);
    EXPECT_EQ(model->snapshot()->depthByNode.at(nid("c")), 2) << "depths stay measured from the focus";
    EXPECT_EQ(*model->notice(), "Added 2 entities around Bea.");
    EXPECT_EQ(*model->selection(), nid("b"));
    EXPECT_EQ(model->generation(), generation + 1);
    EXPECT_FALSE(model->followsLayout()) << "the camera stays while the graph grows";
    EXPECT_EQ(engine->last()->previous->positions.size(), 2u) << "the run starts from the shown positions";
}

TEST_F(GraphExpansion, theOutcomesThatChangeNothingOrOnlyEdges) {
    struct Case {
        const char* name;
        GraphSnapshot result;
        int64_t maxNodes;
        std::optional<std::string> notice;
        std::size_t edges;
    };
    GraphSnapshot sameAgain = around;
    GraphSnapshot newEdge = around;
    newEdge.edges.push_back(graphEdge("ba", "b", "a"));
    GraphSnapshot beyond = around;
    beyond.nodes.push_back(graphNode("x", "Xeno"));
    beyond.truncated = true;
    const std::vector<Case> cases = {
        {"all connections shown", sameAgain, 500, "All of Bea’s connections are already shown.", 1},
        {"only a new edge: no notice", newEdge, 500, std::nullopt, 2},
        {"at the node limit", beyond, 2, "The graph is at its 2-entity limit. Center on Bea to see its neighborhood.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make({}, c.maxNodes);
        neighbourhood = c.result;
        model->focusOn(nid("a"));
        main.runUntil([&] { return !model->isLoadPending(); });
        expand("b");
        EXPECT_EQ(*model->notice(), c.notice);
        EXPECT_EQ(model->snapshot()->edges.size(), c.edges);
    }
}

TEST_F(GraphExpansion, tooFarFromTheFocusIssuesNoQueryButWithoutAFocusAnythingExpands) {
    around.depthByNode[nid("b")] = 6;
    model->focusOn(nid("a"));
    main.runUntil([&] { return !model->isLoadPending(); });
    const auto calls = provider->calls();
    expand("b");
    EXPECT_EQ(provider->calls(), calls);
    EXPECT_EQ(*model->notice(), "That is as far out as the graph goes from here. Center on Bea to keep exploring.");

    model->showOverview();
    main.runUntil([&] { return !model->isLoadPending(); });
    ASSERT_EQ(model->snapshot()->depthByNode.at(nid("b")), 6);
    expand("b");
    EXPECT_EQ(provider->calls(), calls + 2);
    expand("ghost");
    EXPECT_EQ(provider->calls(), calls + 2) << "an entity not in view does nothing";
}

TEST_F(GraphExpansion, aFailureIsToldAndAStaleResultIsDropped) {
    provider->setAnswer([this](const GraphQuery& q, std::size_t) -> GraphSnapshot {
        if (q.focus == nid("b")) throw std::runtime_error("offline");
        return around;
    });
    expand("b");
    EXPECT_EQ(*model->notice(), "Couldn’t expand: offline");
    EXPECT_EQ(model->snapshot()->nodes.size(), 2u);

    model->dismissNotice();
    neighbourhood.nodes = {graphNode("c", "Cato")};
    provider->setAnswer([this](const GraphQuery& q, std::size_t) { return q.focus == nid("b") ? neighbourhood : around; });
    provider->hold();
    const auto calls = provider->calls();
    bool done = false;
    model->expand(nid("b"), [&] { done = true; });
    provider->waitForCalls(calls + 1);
    model->reload();
    provider->release(calls);
    main.runUntil([&] { return done; });
    EXPECT_EQ(*model->notice(), std::nullopt);
    provider->release(calls + 1);
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(model->snapshot()->nodes.size(), 2u);
}

// MARK: - Filters

TEST(GraphTimeWindows, titlesIntervalsAndRawValues) {
    struct Case {
        GraphTimeWindow window;
        const char* raw;
        const char* title;
        double seconds;
    };
    const Date end(900'000'000);
    for (const Case c : {Case{GraphTimeWindow::any, "any", "Any time", 0},
                         Case{GraphTimeWindow::week, "week", "Last 7 days", 604800},
                         Case{GraphTimeWindow::month, "month", "Last 30 days", 2592000},
                         Case{GraphTimeWindow::quarter, "quarter", "Last 90 days", 7776000},
                         Case{GraphTimeWindow::year, "year", "Last year", 31536000}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ui::GraphTimeWindows::title(c.window), c.title);
        EXPECT_EQ(ui::GraphTimeWindows::fromRawValue(c.raw), c.window);
        const auto interval = ui::GraphTimeWindows::interval(c.window, end);
        if (c.window == GraphTimeWindow::any) {
            EXPECT_FALSE(interval.has_value());
            continue;
        }
        ASSERT_TRUE(interval.has_value());
        EXPECT_EQ(interval->start, end.adding(-c.seconds));
        EXPECT_EQ(interval->end(), end);
    }
    EXPECT_FALSE(ui::GraphTimeWindows::fromRawValue("day").has_value());
}

TEST_F(GraphModel, filtersReloadOnlyWhenTheyChangeAndShapeTheQuery) {
    load(triple());
    auto calls = provider->calls();
    model->setFilters(GraphFilters{});
    model->clearFilters();
    EXPECT_EQ(provider->calls(), calls) << "equal filters do not reload";
    EXPECT_FALSE(provider->queries().back().kinds.has_value()) << "no kinds: no restriction, not an empty one";
    EXPECT_FALSE(provider->queries().back().updatedWithin.has_value());

    model->setFilters(GraphFilters{{}, GraphTimeWindow::week, 0.4});
    main.runUntil([&] { return !model->isLoadPending(); });
    const auto q = provider->queries().back();
    EXPECT_EQ(q.updatedWithin, (DateInterval{clock->now().adding(-604800), 604800}));
    EXPECT_EQ(q.minimumConfidence, 0.4);
    EXPECT_TRUE(model->filters()->isActive());

    model->clearFilters();
    main.runUntil([&] { return !model->isLoadPending(); });
    for (NodeKind kind : allCases<NodeKind>()) {
        model->toggleKind(kind);
        main.runUntil([&] { return !model->isLoadPending(); });
    }
    EXPECT_TRUE(model->filters()->kinds.empty()) << "the twelfth kind empties the set";
    EXPECT_FALSE(model->filters()->isActive());
    model->toggleKind(NodeKind::topic);
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_EQ(provider->queries().back().kinds, (std::set<NodeKind>{NodeKind::topic}));
    model->toggleKind(NodeKind::topic);
    main.runUntil([&] { return !model->isLoadPending(); });
    EXPECT_FALSE(provider->queries().back().kinds.has_value());
}

}  // namespace
}  // namespace daxel::test
