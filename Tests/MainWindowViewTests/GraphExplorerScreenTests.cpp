// The Graph screen and its section host, offscreen over the real model on a scripted provider:
// the five empty states in their order, the loaded screen with its legend, status line, notice
// and panel, the first appearance's load, and how the shell's requests reach the model.

#include "DaxelUI/MainWindow/Graph/GraphCanvasView.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerAdapter.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerSection.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"

#include "DaxelCore/GraphLayout/GraphRenderPlan.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/GraphTestSupport.hpp"
#include "DaxelUITests/Support/PumpedMainActor.hpp"
#include "MainWindowViewTests/QuickPageProbe.hpp"

#include <QAccessible>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

QApplication& mainWindowViewTestApplication();

namespace daxel::test {
namespace {

using ui::GraphExplorerAdapter;
using ui::GraphExplorerSection;
using ui::GraphExplorerViewModel;

TypedID<Node> sid(const std::string& id) { return TypedID<Node>(id); }

GraphSnapshot fourEntities() {
    GraphSnapshot s;
    s.nodes = {graphNode("alma", "Alma Reyes", 3), graphNode("alder", "Alder Project", 1, NodeKind::project),
               graphNode("style", "Alumni letters", 1, NodeKind::styleProfile), graphNode("bo", "Bo Lind", 1)};
    s.edges = {graphEdge("e1", "alma", "alder"), graphEdge("e2", "style", "alma"), graphEdge("e3", "alma", "bo")};
    return s;
}

struct ScreenBench {
    QApplication& app = mainWindowViewTestApplication();
    PumpedMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<ScriptedGraphProvider> provider = std::make_shared<ScriptedGraphProvider>();
    std::shared_ptr<ScriptedLayoutEngine> engine = std::make_shared<ScriptedLayoutEngine>();
    std::shared_ptr<GraphExplorerViewModel> model = std::make_shared<GraphExplorerViewModel>(
        provider, engine, std::make_shared<FixedWallClock>(Date(800'000'000)), GraphExplorerViewModel::Lookup{},
        ForceLayoutParameters{60, 300, 0.02, 0.9, 400, 0.05, 1}, 1500, main, scheduler);
    std::unique_ptr<GraphExplorerAdapter> adapter;
    QQmlEngine qml;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* screen = nullptr;

    ~ScreenBench() {
        window.reset();
        adapter.reset();
        main.drainUntilIdle();
    }
    /// Shows the screen over the model; its first appearance runs the model's first load.
    void show(QSize size = QSize(900, 560)) {
        adapter = std::make_unique<GraphExplorerAdapter>(*model, std::make_shared<FixedWallClock>(Date(800'000'000)));
        adapter->setLocale("en_US");
        GraphExplorerAdapter::registerTypes();
        QQmlComponent component(&qml, QUrl(GraphExplorerSection::component));
        auto* made = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"model", QVariant::fromValue(static_cast<QObject*>(adapter.get()))}}));
        ASSERT_NE(made, nullptr) << component.errorString().toStdString();
        screen = made;
        window = quickpage::windowAround(made, size);
    }
    /// Lets the held or answered load finish and shows a settled layout of what it loaded.
    void finishLoad(bool withLayout = true) {
        main.runUntil([&] { return !model->isLoadPending(); });
        if (withLayout && !model->snapshot()->nodes.empty()) {
            std::map<TypedID<Node>, GraphPoint> positions;
            int i = 0;
            for (const auto& n : model->snapshot()->nodes) {
                positions[n.id] = GraphPoint{static_cast<double>(i % 2) * 160 - 80, static_cast<double>(i / 2) * 120 - 60};
                ++i;
            }
            engine->last()->continuation.yield(graphLayout(positions, true));
            main.runUntil([&] { return model->layout()->has_value(); });
            engine->last()->continuation.finish();
        }
        settle();
    }
    /// Runs what is queued without waiting for blocking calls (a held load never returns), then
    /// lays the window out as its next frame would: a positioner (the toolbar's column) places a
    /// child shown since only when the window polishes, and until then the child stands where it
    /// stood hidden.
    void settle() {
        main.drain();
        QCoreApplication::processEvents();
        main.drain();
        if (window) { EXPECT_TRUE(QQuickTest::qWaitForPolish(window.get())); }
    }
    QQuickItem* item(const QString& name) { return quickpage::item(*window, name); }
    std::vector<QQuickItem*> items(const QString& name) { return quickpage::items(*window, name); }
    bool shown(const QString& name) { return quickpage::shown(*window, name); }
    QString text(const QString& name) {
        auto* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    QString accessibleName(QQuickItem* i) { return quickpage::accessibleName(i); }
    void save(const std::string& name) { quickpage::save(*window, name, 400); }
};

TEST(GraphExplorerScreen, anIdleModelLoadsOnFirstAppearanceAndShowsLoadingMeanwhile) {
    ScreenBench bench;
    bench.provider->hold();
    bench.show();
    bench.provider->waitForCalls(1);
    bench.settle();
    EXPECT_EQ(bench.adapter->emptyState(), "loading");
    EXPECT_TRUE(bench.shown("loadingState"));
    EXPECT_FALSE(bench.shown("unavailableState"));
    EXPECT_FALSE(bench.shown("graphLegend"));
    EXPECT_FALSE(bench.shown("graphStatus"));
    bench.save("graph-screen-loading.png");
    bench.provider->resume();
    bench.finishLoad();
    bench.main.drainUntilIdle();
    EXPECT_EQ(bench.adapter->emptyState(), "empty");
}

TEST(GraphExplorerScreen, theEmptyStatesInTheirOrderWithTheirActions) {
    struct Case {
        const char* name;
        bool fails;
        bool filtered;
        bool focused;
        QString title;
        QString action;
    } cases[] = {
        {"failed", true, false, false, "Couldn\u2019t load the graph", "Try Again"},
        {"filters", false, true, true, "No entities match these filters", "Clear Filters"},
        {"gone", false, false, true, "This entity is gone", "Show All Entities"},
        {"empty", false, false, false, "No entities yet", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenBench bench;
        if (c.fails) bench.provider->setAnswer([](const GraphQuery&, std::size_t) -> GraphSnapshot {
            throw std::runtime_error("The memory database is locked.");
        });
        if (c.filtered) bench.model->toggleKind(NodeKind::project);
        if (c.focused) bench.model->focusOn(sid("ghost"));
        bench.finishLoad(false);
        bench.show();
        bench.finishLoad(false);
        EXPECT_EQ(bench.adapter->emptyState(), c.name);
        ASSERT_TRUE(bench.shown("unavailableState"));
        EXPECT_EQ(bench.text("unavailableTitle"), c.title);
        EXPECT_EQ(bench.shown("unavailableAction"), !c.action.isEmpty());
        if (!c.action.isEmpty()) {
            EXPECT_EQ(bench.text("unavailableAction"), c.action);
        }
        if (c.fails) {
            EXPECT_EQ(bench.text("unavailableText"), "The memory database is locked.");
        }
        bench.save(std::string("graph-screen-") + c.name + ".png");
        if (c.fails) {
            // Return runs "Try Again".
            const std::size_t calls = bench.provider->calls();
            QTest::keyClick(bench.window.get(), Qt::Key_Return);
            bench.provider->waitForCalls(calls + 1);
            bench.settle();
        }
    }
}

TEST(GraphExplorerScreen, theLoadedScreenShowsLegendStatusNoticeAndThePanelOfTheSelection) {
    ScreenBench bench;
    bench.provider->setAnswer([](const GraphQuery&, std::size_t) {
        auto s = fourEntities();
        s.truncated = true;
        return s;
    });
    bench.show();
    bench.finishLoad();
    ASSERT_EQ(bench.adapter->emptyState(), "");
    EXPECT_FALSE(bench.shown("unavailableState"));
    EXPECT_EQ(bench.text("statusCounts"), "4 entities \u00B7 3 connections");
    EXPECT_EQ(bench.text("truncationNote"), "\u00B7 most connected only");
    QStringList legend;
    for (auto* row : bench.items("legendRow")) legend << bench.accessibleName(row);
    EXPECT_EQ(legend, (QStringList{"Person, 2", "Project, 1", "Style profile, 1"}));
    EXPECT_FALSE(bench.shown("graphNotice"));
    // On the light window the canvas draws its labels dark.
    ui::GraphCanvasView* canvas = nullptr;
    auto* host = bench.item("canvasHost");
    ASSERT_NE(host, nullptr);
    for (auto* child : host->childItems())
        if (auto* found = qobject_cast<ui::GraphCanvasView*>(child)) canvas = found;
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->colors().appearance, ui::GraphPalette::Appearance::light);
    EXPECT_LT(canvas->colors().primary.lightnessF(), 0.5);
    bench.save("graph-screen-loaded.png");

    bench.model->select(sid("alma"));
    bench.model->expand(sid("bo"));  // nothing new to add: the model says so in its notice
    bench.provider->waitForCalls(2);
    bench.settle();
    bench.main.runUntil([&] { return bench.model->notice()->has_value(); });
    bench.settle();
    QTest::qWait(250);  // the banner fades in
    EXPECT_TRUE(bench.shown("graphNotice"));
    EXPECT_EQ(bench.text("noticeText"), QString::fromStdString(**bench.model->notice()));
    EXPECT_TRUE(bench.shown("graphDetailPanel"));
    bench.save("graph-screen-loaded-panel-notice.png");

    // The notice's close button and the legend's toggle.
    bench.adapter->dismissNotice();
    bench.settle();
    EXPECT_EQ(bench.adapter->notice(), "");
    auto* toggle = bench.item("legendToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(bench.accessibleName(toggle), "Hide legend");
    QTest::mouseClick(bench.window.get(), Qt::LeftButton, Qt::NoModifier, toggle->mapToScene(QPointF(5, 5)).toPoint());
    bench.settle();
    EXPECT_EQ(bench.accessibleName(toggle), "Show legend");
    EXPECT_TRUE(bench.items("legendRow").empty());
}

// A keyboard user reaches the legend as a pointer does: Tab stops at its toggle and at each row,
// Space or Return on a row narrows the graph to its kind and again shows every kind, and on the
// toggle folds the rows away.
TEST(GraphExplorerScreen, tabReachesTheLegendsToggleAndRowsWhichSpaceAndReturnPress) {
    ScreenBench bench;
    bench.provider->setAnswer([](const GraphQuery&, std::size_t) { return fourEntities(); });
    bench.show();
    bench.finishLoad();
    auto* toggle = bench.item("legendToggle");
    ASSERT_NE(toggle, nullptr);
    const auto rows = bench.items("legendRow");
    ASSERT_EQ(rows.size(), 3u);
    toggle->forceActiveFocus();
    QStringList stops;
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(bench.window.get(), Qt::Key_Tab);
        if (auto* at = bench.window->activeFocusItem()) stops << bench.accessibleName(at);
    }
    EXPECT_EQ(stops, (QStringList{"Person, 2", "Project, 1", "Style profile, 1"}));
    rows[1]->forceActiveFocus();
    QTest::keyClick(bench.window.get(), Qt::Key_Space);
    bench.settle();
    EXPECT_EQ(bench.model->filters()->kinds, std::set<NodeKind>{NodeKind::project});
    // The reload under the new filter may have made the rows anew.
    bench.finishLoad(false);
    ASSERT_EQ(bench.items("legendRow").size(), 3u);
    bench.items("legendRow")[1]->forceActiveFocus();
    QTest::keyClick(bench.window.get(), Qt::Key_Return);
    bench.settle();
    EXPECT_TRUE(bench.model->filters()->kinds.empty());
    toggle->forceActiveFocus();
    QTest::keyClick(bench.window.get(), Qt::Key_Return);
    bench.settle();
    EXPECT_EQ(bench.accessibleName(toggle), "Show legend");
    EXPECT_TRUE(bench.items("legendRow").empty());
}

using quickpage::place;
using quickpage::sceneRect;

// With an entity selected, what floats over the graph shares the column left of the detail panel
// without one piece over another: the toolbar's scope, search field, filters and zoom buttons
// (on two lines where one is too short), the results under the search field, the legend beside
// the status line or above it, and a notice above them. In the section of the smallest main window and of a wide
// one, over the whole graph and centred on an entity with a long name.
TEST(GraphExplorerScreen, besideTheDetailPanelNothingFloatingOverTheGraphOverlapsAnotherPieceOrThePanel) {
    const QSize smallest = quickpage::sectionInSmallestWindow();
    const struct Case {
        const char* name;
        QSize size;
        bool centred;
    } cases[] = {
        {"smallest", smallest, false},
        {"smallest-centred", smallest, true},
        {"wide", QSize(1065, 725), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenBench bench;
        bench.provider->setAnswer([](const GraphQuery&, std::size_t) {
            auto s = fourEntities();
            s.nodes[0].name = "Alma Reyes of the Harbour Bridge planning office";
            for (int i = 0; i < 9; ++i)
                s.nodes.push_back(graphNode("n" + std::to_string(i), "Entity " + std::to_string(i), 1,
                                            std::vector<NodeKind>{NodeKind::organization, NodeKind::event, NodeKind::topic}[i % 3]));
            s.truncated = true;
            return s;
        });
        bench.show(c.size);
        bench.finishLoad();
        if (c.centred) {
            bench.model->focusOn(sid("alma"));
            bench.provider->waitForCalls(2);
            bench.finishLoad();
        }
        bench.model->select(sid("alma"));
        // Nothing new to add: the model says so in its notice.
        const auto calls = bench.provider->calls();
        bench.model->expand(sid("alma"));
        bench.provider->waitForCalls(calls + 1);
        bench.settle();
        bench.main.runUntil([&] { return bench.model->notice()->has_value(); });
        bench.settle();
        QTest::qWait(350);  // the panel and the notice fade in
        auto* panel = bench.item("graphDetailPanel");
        ASSERT_TRUE(panel && panel->isVisible());
        const QRectF column(0, 0, sceneRect(panel).left() - 1, c.size.height());

        std::vector<std::pair<std::string, QRectF>> pieces;
        const auto add = [&](const std::string& name, QQuickItem* item) {
            ASSERT_NE(item, nullptr) << name;
            if (item->isVisible()) pieces.emplace_back(name, sceneRect(item));
        };
        add("scope", bench.item("graphScope"));
        add("search field", bench.item("searchBox"));
        add("filters", bench.item("filtersButton"));
        for (const char* zoom : {"zoom:Zoom Out", "zoom:Zoom In", "zoom:Fit Graph"}) add(zoom, bench.item(zoom));
        add("status line", bench.item("graphStatus"));
        add("legend", bench.item("graphLegend"));
        add("notice", bench.item("graphNotice"));
        ASSERT_EQ(pieces.size(), 9u);
        const auto rows = bench.items("legendRow");
        ASSERT_EQ(rows.size(), 6u);
        for (auto* row : rows) add("legend row " + bench.accessibleName(row).toStdString(), row);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto& [name, rect] = pieces[i];
            EXPECT_TRUE(column.contains(rect)) << name << " at " << place(rect) << " leaves the column " << place(column);
            for (std::size_t j = i + 1; j < pieces.size(); ++j)
                if (!pieces[j].first.starts_with("legend row") || name != "legend")
                    EXPECT_FALSE(rect.intersects(pieces[j].second))
                        << name << " at " << place(rect) << " and " << pieces[j].first << " at " << place(pieces[j].second);
        }
        // A name too long for its line is shortened, and a search's results hang under the field.
        if (c.centred) {
            auto* name = bench.item("focusName");
            ASSERT_NE(name, nullptr);
            EXPECT_TRUE(column.contains(sceneRect(name)));
        }
        auto* toolbar = bench.screen->property("toolbar").value<QQuickItem*>();
        ASSERT_NE(toolbar, nullptr);
        QMetaObject::invokeMethod(toolbar, "focusSearch");
        for (const char key : {'e', 'n'}) QTest::keyClick(bench.window.get(), key);
        bench.settle();
        auto* results = bench.item("graphSearchResults");
        ASSERT_TRUE(results && results->isVisible());
        const QRectF field = sceneRect(bench.item("searchBox")), list = sceneRect(results);
        EXPECT_TRUE(column.contains(list)) << place(list);
        // They end above the notice, every match kept: where they do not fit, the rows scroll
        // beside the scroll bar.
        auto* notice = bench.item("graphNotice");
        ASSERT_TRUE(notice && notice->isVisible());
        EXPECT_FALSE(list.intersects(sceneRect(notice))) << "the results at " << place(list) << " over the notice at "
                                                         << place(sceneRect(notice));
        const auto resultRows = bench.items("searchResultRow");
        EXPECT_EQ(resultRows.size(), 8u);
        auto* bar = bench.item("searchResultsScrollBar");
        ASSERT_NE(bar, nullptr);
        if (bar->isVisible())
            for (auto* row : resultRows)
                EXPECT_LE(sceneRect(row).right(), sceneRect(bar).left()) << bench.accessibleName(row).toStdString();
        EXPECT_GE(list.top(), field.bottom()) << place(list) << " under " << place(field);
        EXPECT_TRUE(list.left() < field.right() && list.right() > field.left()) << place(list) << " under " << place(field);
        bench.save(std::string("graph-screen-selected-") + c.name + ".png");
    }
}

// Fit Graph leaves every node, its disc and the label line under it, clear of what floats over
// the canvas: the toolbar, the legend (open or folded) and the status line, in the section of the
// smallest main window and of a wide one, over a graph laid out wide and one laid out tall.
TEST(GraphExplorerScreen, fitKeepsEveryNodeClearOfTheOverlaysAtAnySize) {
    const struct Case {
        const char* name;
        QSize size;
        bool tall;
        bool legendFolded;
    } cases[] = {
        {"smallest-wide", quickpage::sectionInSmallestWindow(), false, false},
        {"smallest-tall", quickpage::sectionInSmallestWindow(), true, false},
        {"smallest-folded", quickpage::sectionInSmallestWindow(), false, true},
        {"large-tall", QSize(1065, 725), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenBench bench;
        bench.provider->setAnswer([](const GraphQuery&, std::size_t) {
            auto s = fourEntities();
            for (int i = 0; i < 6; ++i)
                s.nodes.push_back(graphNode("n" + std::to_string(i), "Entity " + std::to_string(i), 1,
                                            std::vector<NodeKind>{NodeKind::organization, NodeKind::event, NodeKind::topic}[i % 3]));
            return s;
        });
        bench.show(c.size);
        bench.model->reduceMotion.set(true);  // the camera jumps (the screen's appearance set the desktop's)
        bench.main.runUntil([&] { return !bench.model->isLoadPending(); });
        // Ten nodes over a rectangle three times as wide as it is high, or the other way round.
        std::map<TypedID<Node>, GraphPoint> positions;
        int i = 0;
        for (const auto& n : bench.model->snapshot()->nodes) {
            const double along = (i % 5) * 150.0, across = (i / 5) * 120.0;
            positions[n.id] = c.tall ? GraphPoint{across, along} : GraphPoint{along, across};
            ++i;
        }
        bench.engine->last()->continuation.yield(graphLayout(positions, true));
        bench.main.runUntil([&] { return bench.model->layout()->has_value(); });
        bench.engine->last()->continuation.finish();
        bench.settle();
        if (c.legendFolded) {
            bench.screen->setProperty("legendExpanded", false);
            bench.settle();
        }
        bench.model->pan(200, 90);  // away from the fit, then back
        bench.model->fitToContent();
        bench.settle();

        auto* canvas = bench.item("canvasHost");
        ASSERT_NE(canvas, nullptr);
        std::vector<std::pair<std::string, QRectF>> overlays;
        for (const char* name : {"graphToolbarBar", "graphLegend", "graphStatus"}) {
            auto* overlay = bench.item(name);
            ASSERT_NE(overlay, nullptr) << name;
            if (overlay->isVisible()) overlays.emplace_back(name, sceneRect(overlay));
        }
        const GraphViewport viewport = *bench.model->viewport();
        const QRectF shownArea = sceneRect(canvas);
        for (const auto& [id, point] : (*bench.model->layout())->positions) {
            const GraphPoint at = viewport.toView(point);
            const double r = GraphRenderPlanner::viewRadius(1, viewport.scale);
            const QPointF centre = canvas->mapToScene(QPointF(at.x, at.y));
            const QRectF node(centre.x() - r, centre.y() - r, 2 * r, 2 * r + GraphRenderPlanner::labelHeight + 2);
            EXPECT_TRUE(shownArea.contains(node)) << id.rawValue << " at " << place(node);
            for (const auto& [name, rect] : overlays)
                EXPECT_FALSE(node.intersects(rect)) << id.rawValue << " at " << place(node) << " under " << name << " at "
                                                    << place(rect);
        }
        bench.save(std::string("graph-screen-fit-") + c.name + ".png");
    }
}

// The canvas, which takes the graph's keys, is the graph on the accessibility bus, telling the
// selected entity, with a ring while the keyboard is used there (none after a click).
TEST(GraphExplorerScreen, theFocusedCanvasIsNamedTellsItsSelectionAndShowsARingForTheKeyboard) {
    ScreenBench bench;
    bench.model->reduceMotion.set(true);
    bench.provider->setAnswer([](const GraphQuery&, std::size_t) { return fourEntities(); });
    bench.show();
    bench.finishLoad();
    auto* layer = qobject_cast<QQuickItem*>(bench.adapter->interaction());
    ASSERT_NE(layer, nullptr);
    auto* ring = bench.item("canvasFocusRing");
    ASSERT_NE(ring, nullptr);
    // Focused as the section opens, without a ring; Tab brings the ring.
    EXPECT_TRUE(layer->hasActiveFocus());
    EXPECT_FALSE(ring->isVisible());
    layer->setFocus(false);
    layer->forceActiveFocus(Qt::TabFocusReason);
    bench.settle();
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(layer);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->role(), QAccessible::Canvas);
    EXPECT_EQ(canvas->text(QAccessible::Name), "Graph");
    EXPECT_TRUE(canvas->state().focused);
    EXPECT_EQ(canvas->text(QAccessible::Description), "");
    EXPECT_TRUE(ring->isVisible());
    // It is one of its parent's children on the bus.
    QAccessibleInterface* parent = canvas->parent();
    ASSERT_NE(parent, nullptr);
    EXPECT_GE(parent->indexOfChild(canvas), 0);
    QTest::keyClick(bench.window.get(), Qt::Key_Right);
    bench.settle();
    ASSERT_TRUE(bench.model->selection()->has_value());
    const QVariantMap selected = bench.adapter->selected();
    EXPECT_EQ(canvas->text(QAccessible::Description), selected["name"].toString() + ", " + selected["kindTitle"].toString());
    bench.save("graph-screen-canvas-focused.png");
    // A click keeps the focus there, without the ring.
    const QPointF corner = layer->mapToScene(QPointF(layer->width() - 30, layer->height() / 2));
    QTest::mouseClick(bench.window.get(), Qt::LeftButton, {}, corner.toPoint());
    bench.settle();
    EXPECT_TRUE(layer->hasActiveFocus());
    EXPECT_FALSE(ring->isVisible());
    // A key the graph takes brings it back.
    QTest::keyClick(bench.window.get(), Qt::Key_Left);
    bench.settle();
    EXPECT_TRUE(ring->isVisible());
}

TEST(GraphExplorerScreen, theContextMenuIsNotMadeUntilARightClickOnANodeAsksForIt) {
    // (Opening it here would leave Qt's textures of the drawn menu behind the window.)
    ScreenBench bench;
    bench.provider->answerAlways(fourEntities());
    bench.show();
    bench.finishLoad();
    EXPECT_EQ(bench.screen->findChild<QObject*>("graphContextMenu"), nullptr) << "none with the screen";
    auto* host = bench.item("canvasHost");
    ASSERT_NE(host, nullptr);
    // A right click on empty space asks for no menu.
    QTest::mouseClick(bench.window.get(), Qt::RightButton, Qt::NoModifier, host->mapToScene(QPointF(5, host->height() - 5)).toPoint());
    bench.settle();
    EXPECT_EQ(bench.screen->findChild<QObject*>("graphContextMenu"), nullptr);
}

TEST(GraphExplorerScreen, aLoadedModelIsNotReloadedWhenShownAgainAndCtrlFGoesToTheSearchField) {
    ScreenBench bench;
    bench.provider->answerAlways(fourEntities());
    bench.model->reload();
    bench.finishLoad();
    ASSERT_EQ(bench.provider->calls(), 1u);
    bench.show();
    bench.settle();
    EXPECT_EQ(bench.provider->calls(), 1u);
    QMetaObject::invokeMethod(bench.screen, "findEntity");
    bench.settle();
    auto* toolbar = bench.screen->property("toolbar").value<QQuickItem*>();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->property("searchFocused").toBool());
}

TEST(GraphSectionHost, requestsRefocusOnlyOnANewFocusAndLoadOnlyWhileIdle) {
    struct Step {
        std::optional<std::string> focus;
        int64_t serial;
        std::size_t calls;  // provider calls after the step
        std::optional<std::string> modelFocus;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a first request without focus loads", {{std::nullopt, 0, 1, std::nullopt}}},
        {"a first focused request focuses", {{"alma", 0, 1, "alma"}}},
        {"the same request again does nothing once loaded", {{std::nullopt, 0, 1, std::nullopt}, {std::nullopt, 0, 1, std::nullopt}}},
        {"a new serial with the same focus neither refocuses nor reloads", {{"alma", 0, 1, "alma"}, {"alma", 1, 1, "alma"}}},
        {"a cleared focus keeps the model's focus", {{"alma", 0, 1, "alma"}, {std::nullopt, 1, 1, "alma"}}},
        {"a new focus refocuses", {{"alma", 0, 1, "alma"}, {"bo", 1, 2, "bo"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenBench bench;
        bench.provider->answerAlways(fourEntities());
        std::vector<NavigationDestination> navigated;
        ui::MainWindowEmbedContext context{
            DaxelServices(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, false),
            nullptr, [&](const NavigationDestination& d) { navigated.push_back(d); }, {}, {}};
        for (const auto& step : c.steps) {
            ui::GraphSectionRequest request{step.focus ? std::optional(sid(*step.focus)) : std::nullopt, step.serial};
            const auto view = GraphExplorerSection::make(bench.model, context, request);
            EXPECT_EQ(view.component, GraphExplorerSection::component);
            bench.finishLoad();
            EXPECT_EQ(bench.provider->calls(), step.calls);
            EXPECT_EQ(*bench.model->focus(), step.modelFocus ? std::optional(sid(*step.modelFocus)) : std::nullopt);
            EXPECT_EQ(bench.model->lastRequest, request);
        }
        // Opening an entity from the graph shows its page in the main window.
        bench.model->open(sid("bo"));
        ASSERT_EQ(navigated.size(), 1u);
        EXPECT_EQ(navigated[0], NavigationDestination::entity(sid("bo")));
    }
}

TEST(GraphSectionHost, theFactoryFixesTheLayoutSettings) {
    const auto p = GraphExplorerSection::layoutParameters();
    EXPECT_EQ(p, (ForceLayoutParameters{60, 900, 0.04, 0.9, 400, 0.05, 24301}));
    EXPECT_EQ(GraphExplorerSection::maxNodes, 1500);
    EXPECT_EQ(GraphExplorerSection::yieldInterval, 8);
}

}  // namespace
}  // namespace daxel::test
