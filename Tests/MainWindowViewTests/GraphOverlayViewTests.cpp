// What floats over and beside the graph canvas, offscreen over the real model on a scripted
// provider: the toolbar (the scope with and without a focus, the search field's keys, the
// filters menu), the search results in both of their empty forms, the floating surface they wear,
// and the selected entity's detail panel; with a picture of each.

#include "DaxelUI/MainWindow/Graph/GraphExplorerAdapter.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"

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

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

QApplication& mainWindowViewTestApplication();

namespace daxel::test {
namespace {

using ui::GraphExplorerAdapter;
using ui::GraphExplorerViewModel;

TypedID<Node> tid(const std::string& id) { return TypedID<Node>(id); }

struct ToolbarBench {
    QApplication& app = mainWindowViewTestApplication();
    PumpedMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<ScriptedGraphProvider> provider = std::make_shared<ScriptedGraphProvider>();
    std::shared_ptr<ScriptedLayoutEngine> engine = std::make_shared<ScriptedLayoutEngine>();
    std::unique_ptr<GraphExplorerViewModel> model;
    std::unique_ptr<GraphExplorerAdapter> adapter;
    QQmlEngine qml;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* toolbar = nullptr;

    static constexpr const char* toolbarBody = "GraphToolbar { objectName: \"toolbar\"; width: parent.width; graph: graphModel }";
    static constexpr const char* panelBody =
        "GraphNodeDetailPanel { objectName: \"panel\"; anchors.right: parent.right; height: parent.height; graph: graphModel }";

    explicit ToolbarBench(bool withLookup = false, const char* body = toolbarBody,
                          std::function<void(GraphSnapshot&)> extra = {}, QSize size = QSize(720, 420)) {
        GraphExplorerViewModel::Lookup lookup;
        if (withLookup) lookup = [](const std::string&) { return std::vector<TypedID<Node>>{}; };
        model = std::make_unique<GraphExplorerViewModel>(
            provider, engine, std::make_shared<FixedWallClock>(Date(800'000'000)), lookup,
            ForceLayoutParameters{60, 300, 0.02, 0.9, 400, 0.05, 1}, 1500, main, scheduler);
        model->reduceMotion.set(true);
        model->setViewSize(720, 420);
        GraphSnapshot s;
        s.nodes = {graphNode("alma", "Alma Reyes", 3), graphNode("alder", "Alder Project", 2, NodeKind::project),
                   graphNode("style", "Alumni letters", 1, NodeKind::styleProfile),
                   graphNode("bo", "Bo Lind", 1, NodeKind::organization)};
        s.edges = {graphEdge("e1", "alma", "alder"), graphEdge("e2", "style", "alma"), graphEdge("e3", "alma", "bo")};
        if (extra) extra(s);
        provider->answerAlways(s);
        model->reload();
        main.runUntil([&] { return !model->isLoadPending(); });
        std::map<TypedID<Node>, GraphPoint> positions;
        for (std::size_t i = 0; i < s.nodes.size(); ++i)
            positions[s.nodes[i].id] = GraphPoint{static_cast<double>(i % 10) * 60, static_cast<double>(i / 10) * 60};
        engine->last()->continuation.yield(graphLayout(positions, true));
        main.runUntil([&] { return model->layout()->has_value(); });
        engine->last()->continuation.finish();
        main.drainUntilIdle();

        adapter = std::make_unique<GraphExplorerAdapter>(*model, std::make_shared<FixedWallClock>(Date(800'000'000)));
        adapter->setLocale("en_US");
        GraphExplorerAdapter::registerTypes();
        qml.rootContext()->setContextProperty("graphModel", adapter.get());
        QQmlComponent component(&qml);
        component.setData("import QtQuick\nimport \"qrc:/DaxelUI/MainWindow/qml\"\nimport \"qrc:/DaxelUI/MainWindow/Graph/qml\"\n"
                          "Rectangle { width: 720; height: 420; color: MainWindowStyle.windowBackground\n" +
                              QByteArray(body) + " }",
                          QUrl("qrc:/DaxelUI/MainWindow/Graph/qml/ToolbarTest.qml"));
        auto* page = qobject_cast<QQuickItem*>(component.create());
        EXPECT_TRUE(page) << component.errorString().toStdString();
        if (!page) return;
        window = quickpage::windowAround(page, size);
        toolbar = item("toolbar");
    }
    ~ToolbarBench() {
        window.reset();
        main.drainUntilIdle();
    }

    std::vector<QQuickItem*> items(const QString& name) { return quickpage::items(*window, name); }
    QQuickItem* item(const QString& name) { return quickpage::item(*window, name); }
    bool shown(const QString& name) { return quickpage::shown(*window, name); }
    void settle() {
        main.drainUntilIdle();
        QCoreApplication::processEvents();
    }
    void focusSearch() {
        QMetaObject::invokeMethod(toolbar, "focusSearch");
        settle();
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window.get(), *c);
        settle();
    }
    void save(const std::string& name) { quickpage::save(*window, name, 50); }
    QString accessibleName(QQuickItem* i) { return quickpage::accessibleName(i); }
};

TEST(GraphToolbarView, theScopeIsTheHeaderWithoutAFocusAndTheButtonWithDepthsWithOne) {
    ToolbarBench bench;
    ASSERT_TRUE(bench.window);
    EXPECT_TRUE(bench.shown("scopeHeader"));
    EXPECT_FALSE(bench.shown("allEntitiesButton"));
    EXPECT_FALSE(bench.shown("depthMenu"));
    bench.save("graph-toolbar-whole-graph.png");

    bench.model->focusOn(tid("alma"));
    bench.provider->waitForCalls(2);
    bench.main.runUntil([&] { return !bench.model->isLoadPending(); });
    bench.settle();
    ASSERT_TRUE(bench.adapter->hasFocusNode());
    EXPECT_FALSE(bench.shown("scopeHeader"));
    EXPECT_TRUE(bench.shown("allEntitiesButton"));
    EXPECT_TRUE(bench.shown("depthMenu"));
    EXPECT_EQ(bench.item("focusName")->property("text").toString(), "Alma Reyes");
    QStringList depths;
    for (const auto& option : bench.adapter->depthOptions()) depths << option.toMap()["title"].toString();
    EXPECT_EQ(depths, (QStringList{"1 hop", "2 hops", "3 hops"}));
    bench.save("graph-toolbar-focused.png");
}

TEST(GraphToolbarView, matchesInViewListAtMostEightRowsAndAClickRevealsOneAndClosesTheList) {
    ToolbarBench bench(true);
    ASSERT_TRUE(bench.window);
    bench.focusSearch();
    bench.type("Al");
    ASSERT_TRUE(bench.shown("resultsRow"));
    const auto rows = bench.items("searchResultRow");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(bench.shown("memorySearchButton"));
    EXPECT_FALSE(bench.shown("noMatchText"));
    QStringList names;
    for (auto* row : rows) names << bench.accessibleName(row);
    EXPECT_TRUE(names.contains("Alumni letters, Style profile")) << names.join("; ").toStdString();
    EXPECT_TRUE(names.contains("Alma Reyes, Person"));
    bench.save("graph-search-results.png");

    const QPointF centre = rows.front()->mapToScene(QPointF(rows.front()->width() / 2, rows.front()->height() / 2));
    QTest::mouseClick(bench.window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    bench.settle();
    EXPECT_TRUE(bench.model->selection()->has_value());
    EXPECT_EQ(*bench.model->searchText, "");
    EXPECT_FALSE(bench.shown("resultsRow"));
    EXPECT_FALSE(bench.toolbar->property("searchFocused").toBool());
}

TEST(GraphToolbarView, noMatchOffersTheMemoryWithTheTextAsTypedOrSaysNothingMatches) {
    {
        ToolbarBench bench(true);
        ASSERT_TRUE(bench.window);
        bench.focusSearch();
        bench.type(" zq ");
        ASSERT_TRUE(bench.shown("resultsRow"));
        EXPECT_TRUE(bench.items("searchResultRow").empty());
        ASSERT_TRUE(bench.shown("memorySearchButton"));
        EXPECT_EQ(bench.accessibleName(bench.item("memorySearchButton")), "Find \u201C zq \u201D in memory");
        EXPECT_FALSE(bench.shown("noMatchText"));
        bench.save("graph-search-memory.png");
    }
    ToolbarBench bench(false);
    ASSERT_TRUE(bench.window);
    bench.focusSearch();
    bench.type("zq");
    ASSERT_TRUE(bench.shown("resultsRow"));
    EXPECT_FALSE(bench.shown("memorySearchButton"));
    EXPECT_TRUE(bench.shown("noMatchText"));
    bench.save("graph-search-no-match.png");
}

TEST(GraphToolbarView, spacesAloneShowNoResultsAndEscapeEmptiesTheFieldAndTakesItsFocus) {
    ToolbarBench bench;
    ASSERT_TRUE(bench.window);
    bench.focusSearch();
    bench.type("   ");
    EXPECT_TRUE(bench.toolbar->property("searchFocused").toBool());
    EXPECT_FALSE(bench.shown("resultsRow"));
    QTest::keyClick(bench.window.get(), Qt::Key_Escape);
    bench.settle();
    EXPECT_EQ(*bench.model->searchText, "");
    EXPECT_FALSE(bench.toolbar->property("searchFocused").toBool());
    // Escape with the text already empty takes the focus too.
    bench.focusSearch();
    QTest::keyClick(bench.window.get(), Qt::Key_Escape);
    bench.settle();
    EXPECT_FALSE(bench.toolbar->property("searchFocused").toBool());
}

TEST(GraphToolbarView, theFiltersMenuShowsItsActiveStateExactlyWhileFiltersAreActive) {
    ToolbarBench bench;
    ASSERT_TRUE(bench.window);
    auto* button = bench.item("filtersButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(bench.accessibleName(button), "Filters");
    EXPECT_FALSE(bench.adapter->anyKindChosen());

    QStringList kinds;
    for (const auto& option : bench.adapter->kindOptions()) kinds << option.toMap()["title"].toString();
    EXPECT_EQ(kinds, (QStringList{"Person", "Organization", "Project", "Conversation", "Event", "Decision",
                                  "Commitment", "Preference", "Topic", "Document", "Website", "Style profile"}));
    QStringList confidences;
    for (const auto& option : bench.adapter->confidenceOptions()) confidences << option.toMap()["title"].toString();
    EXPECT_EQ(confidences, (QStringList{"Any confidence", "50% or more", "75% or more", "90% or more"}));

    bench.adapter->toggleKind("person");
    bench.adapter->setMinimumConfidence(0.5);
    bench.settle();
    EXPECT_EQ(bench.accessibleName(button), "Filters, active");
    EXPECT_TRUE(bench.adapter->anyKindChosen());
    auto* menu = bench.toolbar->property("filtersMenu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "open");
    bench.settle();
    EXPECT_TRUE(menu->property("opened").toBool() || menu->property("visible").toBool());
    bench.save("graph-filters-menu.png");

    bench.adapter->clearFilters();
    bench.settle();
    EXPECT_EQ(bench.accessibleName(button), "Filters");
    EXPECT_FALSE(bench.model->filters()->isActive());
    bench.adapter->showAllKinds();  // with nothing chosen: no change
    EXPECT_FALSE(bench.model->filters()->isActive());
}

/// A walk through one of the toolbar's menus by the keys alone: its button takes the focus and
/// Space opens the menu, then `keys` are pressed; before the last one the keys are on `onTitle`.
struct MenuWalk {
    const char* name;
    const char* button;
    const char* menu;
    std::function<void(ToolbarBench&)> before;
    std::vector<Qt::Key> keys;
    const char* onTitle;
    bool staysOpen;
    std::function<bool(ToolbarBench&)> chosen;
};

void focusOnAlma(ToolbarBench& bench) {
    bench.model->focusOn(tid("alma"));
    bench.provider->waitForCalls(2);
    bench.main.runUntil([&] { return !bench.model->isLoadPending(); });
    bench.settle();
}

TEST(GraphToolbarView, itsMenusAreWalkedAndChosenFromByTheKeys) {
    const std::vector<MenuWalk> walks = {
        {"depth: Down from the checked depth, Return chooses", "depthMenu", "depthPopup", focusOnAlma,
         {Qt::Key_Down, Qt::Key_Return}, "2 hops", false,
         [](ToolbarBench& b) { return b.adapter->depth() == 2; }},
        {"depth: Down wraps past the last, End and Space", "depthMenu", "depthPopup", focusOnAlma,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_Space}, "3 hops", false,
         [](ToolbarBench& b) { return b.adapter->depth() == 3; }},
        {"filters: Home and Space turn on the first kind, the menu stays", "filtersButton", "filtersMenu", {},
         {Qt::Key_Home, Qt::Key_Space}, "Person", true,
         [](ToolbarBench& b) { return b.model->filters()->kinds == std::set<NodeKind>{NodeKind::person}; }},
        {"filters: Up from the checked time passes the header and the hidden row", "filtersButton", "filtersMenu", {},
         {Qt::Key_Up, Qt::Key_Enter}, "Style profile", true,
         [](ToolbarBench& b) { return b.model->filters()->kinds == std::set<NodeKind>{NodeKind::styleProfile}; }},
        {"filters: End reaches Clear Filters while a filter is active", "filtersButton", "filtersMenu",
         [](ToolbarBench& b) {
             b.adapter->toggleKind("project");
             b.settle();
         },
         {Qt::Key_End, Qt::Key_Return}, "Clear Filters", true,
         [](ToolbarBench& b) { return !b.model->filters()->isActive(); }},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        ToolbarBench bench;
        ASSERT_TRUE(bench.window);
        if (walk.before) walk.before(bench);
        auto* button = bench.item(walk.button);
        ASSERT_NE(button, nullptr);
        auto* menu = bench.toolbar->property(walk.menu).value<QObject*>();
        ASSERT_NE(menu, nullptr);
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(bench.window.get(), Qt::Key_Space);
        bench.settle();
        ASSERT_TRUE(menu->property("visible").toBool());
        auto* column = menu->property("contentItem").value<QQuickItem*>()->property("item").value<QQuickItem*>();
        ASSERT_NE(column, nullptr);
        for (std::size_t i = 0; i < walk.keys.size(); ++i) {
            if (i + 1 == walk.keys.size()) {
                auto* on = column->property("keysOn").value<QQuickItem*>();
                ASSERT_NE(on, nullptr) << "the keys' entry is shown";
                EXPECT_EQ(on->property("title").toString(), walk.onTitle);
                EXPECT_TRUE(on->property("highlighted").toBool());
                auto* iface = QAccessible::queryAccessibleInterface(on);
                ASSERT_NE(iface, nullptr);
                EXPECT_TRUE(iface->state().focused) << "a screen reader follows the keys";
                if (walk.keys.size() == 2) bench.save(std::string("graph-") + walk.menu + "-by-keys.png");
            }
            QTest::keyClick(bench.window.get(), walk.keys[i]);
            bench.settle();
        }
        EXPECT_TRUE(walk.chosen(bench));
        EXPECT_EQ(menu->property("visible").toBool(), walk.staysOpen);
    }
}

using quickpage::place;
using quickpage::sceneRect;

// The filters menu at its tallest (a kind chosen: "Show All Kinds" and "Clear Filters" too) lies
// inside the window however short that is, as tall as its rows or as the room below its button,
// its rows then scrolling inside it; every row the keys go to is shown whole. In a short window,
// in the Graph section of the smallest main window, and in a tall one, where nothing scrolls.
TEST(GraphToolbarView, theFiltersMenuFitsTheWindowAndShowsEveryRowTheKeysGoTo) {
    const struct Case {
        const char* name;
        QSize size;
        bool scrolls;
    } cases[] = {
        {"short", QSize(720, 420), true},
        {"smallest main window", quickpage::sectionInSmallestWindow(), true},
        {"tall", QSize(1065, 900), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolbarBench bench(false, ToolbarBench::toolbarBody, {}, c.size);
        ASSERT_TRUE(bench.window);
        bench.adapter->toggleKind("project");
        bench.settle();
        auto* menu = bench.toolbar->property("filtersMenu").value<QObject*>();
        ASSERT_NE(menu, nullptr);
        bench.item("filtersButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(bench.window.get(), Qt::Key_Space);
        bench.settle();
        ASSERT_TRUE(menu->property("visible").toBool());
        auto* loader = menu->property("contentItem").value<QQuickItem*>();
        auto* scroller = loader->property("item").value<QQuickItem*>();
        ASSERT_NE(scroller, nullptr);
        const QRectF window(QPointF(0, 0), QSizeF(c.size));
        const QRectF popup = sceneRect(loader->parentItem()), shown = sceneRect(scroller);
        EXPECT_TRUE(window.contains(popup)) << place(popup) << " in " << place(window);
        EXPECT_GE(popup.top(), sceneRect(bench.item("filtersButton")).bottom()) << "it hangs below its button";
        EXPECT_EQ(scroller->property("contentHeight").toDouble() > scroller->height() + 0.5, c.scrolls);
        auto* bar = bench.item("filtersScrollBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->isVisible() && bar->width() > 0, c.scrolls);
        // From the first row down to the last and round to the first again.
        QTest::keyClick(bench.window.get(), Qt::Key_Home);
        bench.settle();
        QStringList reached;
        for (int press = 0; press < 30; ++press) {
            auto* on = scroller->property("keysOn").value<QQuickItem*>();
            ASSERT_NE(on, nullptr);
            const QString title = on->property("title").toString();
            if (!reached.isEmpty() && title == reached.front()) break;
            reached << title;
            const QRectF row = sceneRect(on);
            EXPECT_TRUE(shown.contains(row)) << title.toStdString() << " at " << place(row) << " outside " << place(shown);
            // The row the keys are on is highlighted wholly beside the scroll bar, not under it.
            QQuickItem* highlight = nullptr;
            for (auto* child : on->childItems())
                if (child->objectName() == "menuRowHighlight") highlight = child;
            ASSERT_TRUE(highlight && highlight->isVisible()) << title.toStdString();
            if (bar->isVisible())
                EXPECT_LE(sceneRect(highlight).right(), sceneRect(bar).left())
                    << title.toStdString() << ": highlighted to " << place(sceneRect(highlight)) << ", the scroll bar at "
                    << place(sceneRect(bar));
            if (title == "Clear Filters") bench.save(std::string("graph-filters-menu-end-") + c.name + ".png");
            QTest::keyClick(bench.window.get(), Qt::Key_Down);
            bench.settle();
        }
        EXPECT_EQ(reached.size(), 23) << reached.join(", ").toStdString();
        EXPECT_EQ(reached.back(), "Clear Filters");
    }
}

TEST(GraphToolbarView, theZoomButtonsStepTheCamera) {
    ToolbarBench bench;
    ASSERT_TRUE(bench.window);
    bench.model->fitToContent();
    const double fitted = bench.model->viewport()->scale;
    bench.adapter->zoomIn();
    EXPECT_NEAR(bench.model->viewport()->scale, fitted * 1.5, 1e-9);
    bench.adapter->zoomOut();
    EXPECT_NEAR(bench.model->viewport()->scale, fitted, 1e-9);
    ASSERT_NE(bench.item("zoom:Fit Graph"), nullptr);
    EXPECT_EQ(bench.accessibleName(bench.item("zoom:Zoom In")), "Zoom In");
}

TEST(GraphFloatingSurface, isOpaqueWithReduceTransparencyAndItsBorderFullWithIncreasedContrast) {
    mainWindowViewTestApplication();
    QQmlEngine qml;
    struct Look {
        double fillAlpha = 0;
        double borderAlpha = 0;
    };
    const auto look = [&](bool reduce, bool contrast) {
        QQmlComponent component(&qml);
        component.setData(QByteArray("import QtQuick\nimport \"qrc:/DaxelUI/MainWindow/Graph/qml\"\n"
                                     "FloatingSurface { width: 100; height: 40; reduceTransparency: ") +
                              (reduce ? "true" : "false") + "; increasedContrast: " + (contrast ? "true" : "false") + " }",
                          QUrl("qrc:/DaxelUI/MainWindow/Graph/qml/SurfaceTest.qml"));
        std::unique_ptr<QObject> surface(component.create());
        EXPECT_TRUE(surface) << component.errorString().toStdString();
        if (!surface) return Look{};
        auto* border = surface->findChild<QQuickItem*>("floatingBorder");
        auto* shadow = surface->findChild<QQuickItem*>("floatingShadow");
        EXPECT_TRUE(border && shadow);
        if (!border || !shadow) return Look{};
        EXPECT_DOUBLE_EQ(border->property("radius").toDouble(), 9);
        EXPECT_DOUBLE_EQ(shadow->y(), 2);
        EXPECT_NEAR(shadow->property("color").value<QColor>().alphaF(), 0.12, 0.005);
        return Look{surface->property("fill").value<QColor>().alphaF(),
                    border->property("border").value<QObject*>()
                        ? border->property("border").value<QObject*>()->property("color").value<QColor>().alphaF()
                        : surface->property("borderColor").value<QColor>().alphaF()};
    };
    EXPECT_DOUBLE_EQ(look(true, false).fillAlpha, 1.0);
    EXPECT_LT(look(false, false).fillAlpha, 1.0);
    const double full = look(false, true).borderAlpha;
    EXPECT_GT(full, 0);
    EXPECT_NEAR(look(false, false).borderAlpha, full / 2, 0.01);
}


// MARK: - Detail panel

TEST(GraphDetailPanelView, showsTheKindNameFactsAndConnectionsInTheirOrderWithArrowsOnIncomingEdges) {
    ToolbarBench bench(false, ToolbarBench::panelBody, [](GraphSnapshot& s) {
        s.nodes[0].isUserVerified = true;
        s.nodes[0].confidence = 0.125;
        s.nodes[0].memoryCount = 1234;
        s.nodes[0].updatedAt = Date(800'000'000 - 86'400);
    });
    ASSERT_TRUE(bench.window);
    bench.model->select(tid("alma"));
    bench.settle();
    EXPECT_EQ(bench.item("detailKind")->property("text").toString(), "Person");
    EXPECT_TRUE(bench.shown("verifiedMark"));
    EXPECT_EQ(bench.item("detailName")->property("text").toString(), "Alma Reyes");
    struct Fact {
        const char* label;
        const char* value;
    } facts[] = {{"Connections", "3"}, {"Memories", "1,234"}, {"Confidence", "13%"}, {"Updated", "yesterday"}};
    for (const auto& f : facts)
        EXPECT_EQ(bench.item(QString("fact:") + f.label)->property("text").toString(), f.value) << f.label;
    QStringList rows;
    for (auto* row : bench.items("connectionRow")) rows << bench.accessibleName(row);
    EXPECT_EQ(rows, (QStringList{"Alder Project, works on", "Alumni letters, \u2190 works on", "Bo Lind, works on"}));
    EXPECT_FALSE(bench.shown("noConnections"));
    EXPECT_FALSE(bench.shown("moreConnections"));
    EXPECT_EQ(bench.accessibleName(bench.item("panel")), "Alma Reyes details");
    bench.save("graph-detail-panel.png");

    // A connection row selects the entity at its other end, and the panel follows it.
    bench.model->searchText.set("Al");
    auto* style = bench.items("connectionRow").at(1);
    const QPointF centre = style->mapToScene(QPointF(style->width() / 2, style->height() / 2));
    QTest::mouseClick(bench.window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    bench.settle();
    EXPECT_EQ(*bench.model->selection(), tid("style"));
    EXPECT_EQ(*bench.model->searchText, "");
    EXPECT_EQ(bench.item("detailKind")->property("text").toString(), "Style profile");
    EXPECT_FALSE(bench.shown("verifiedMark"));

    // The close button clears the selection.
    auto* close = bench.item("closeDetails");
    QTest::mouseClick(bench.window.get(), Qt::LeftButton, Qt::NoModifier,
                      close->mapToScene(QPointF(10, 10)).toPoint());
    bench.settle();
    EXPECT_EQ(*bench.model->selection(), std::nullopt);
    EXPECT_FALSE(bench.adapter->hasSelection());
}

TEST(GraphDetailPanelView, anEntityWithoutConnectionsInViewSaysHowToLoadThem) {
    ToolbarBench bench(false, ToolbarBench::panelBody,
                       [](GraphSnapshot& s) { s.nodes.push_back(graphNode("lone", "Lone Topic", 0, NodeKind::topic)); });
    ASSERT_TRUE(bench.window);
    bench.model->select(tid("lone"));
    bench.settle();
    EXPECT_TRUE(bench.shown("noConnections"));
    EXPECT_TRUE(bench.items("connectionRow").empty());
    EXPECT_EQ(bench.item("detailKind")->property("text").toString(), "Topic");
    bench.save("graph-detail-panel-no-connections.png");
}

TEST(GraphDetailPanelView, sixtyRowsAtMostAndTheRestCountedWithGrouping) {
    struct Case {
        int neighbours;
        int rows;
        QString tail;
    } cases[] = {{60, 60, ""}, {61, 60, "and 1 more"}, {1060, 60, "and 1,000 more"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.neighbours);
        ToolbarBench bench(false, ToolbarBench::panelBody, [&](GraphSnapshot& s) {
            for (int i = 0; i < c.neighbours; ++i) {
                const std::string id = "n" + std::to_string(i);
                s.nodes.push_back(graphNode(id, "Neighbour " + std::to_string(i), 1, NodeKind::topic));
                s.edges.push_back(graphEdge("h" + std::to_string(i), "hub", id));
            }
            s.nodes.push_back(graphNode("hub", "Hub", c.neighbours, NodeKind::project));
        });
        ASSERT_TRUE(bench.window);
        bench.model->select(tid("hub"));
        bench.settle();
        EXPECT_EQ(bench.adapter->selectedConnections().size(), c.rows);
        EXPECT_EQ(bench.adapter->moreConnections(), c.tail);
        EXPECT_EQ(bench.shown("moreConnections"), !c.tail.isEmpty());
    }
}

TEST(GraphDetailPanelView, theActionsOpenCentreAndExpandTheSelectedEntity) {
    ToolbarBench bench(false, ToolbarBench::panelBody);
    ASSERT_TRUE(bench.window);
    std::optional<TypedID<Node>> opened;
    bench.model->onOpenEntity = [&](const TypedID<Node>& id) { opened = id; };
    bench.model->select(tid("bo"));
    bench.settle();
    bench.adapter->openSelected();
    EXPECT_EQ(opened, tid("bo"));
    bench.adapter->centerOnSelected();
    bench.provider->waitForCalls(2);
    bench.main.runUntil([&] { return !bench.model->isLoadPending(); });
    bench.settle();
    EXPECT_EQ(*bench.model->focus(), tid("bo"));
    const std::size_t calls = bench.provider->calls();
    bench.adapter->expandSelected();
    bench.provider->waitForCalls(calls + 1);
    EXPECT_EQ(bench.provider->queries().back().maxNodes, GraphExplorerViewModel::expansionBudget);
    bench.settle();
}

}  // namespace
}  // namespace daxel::test
