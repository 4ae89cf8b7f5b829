// The application itself on a full desktop over the "graph-1500" preset (corvan-daxel-seed-memory),
// used as a user would through the Graph section: a second start opens the main window; Ctrl+4
// shows the graph arranging, then settled; a drag with the pointer pans it and wheel steps zoom it
// (read back through the entities' places on the accessibility bus); a click on an entity opens its
// panel; "c" centres on it; Ctrl+F, a neighbour's name and Return reveal that entity; back on the canvas,
// Return opens it in Memory. Each step leaves a screenshot.
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUIDesktopTests/ApplicationScenario.hpp"
#include "DesktopTests/DesktopTestSupport.hpp"
#include "Fixtures/app/MemorySeeds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace daxel;
namespace fs = std::filesystem;

namespace {

namespace key {
// evdev codes of a PC keyboard.
inline constexpr uint16_t four = 5, c = 46, f = 33;
}  // namespace key

/// The preset's best connected entity, as the Graph section's overview loads it, and the name
/// of one of its neighbours (in view once the graph is centred on it).
std::pair<std::string, std::string> hubAndNeighbour() {
    SQLiteMemoryStore store(StoreLocation::inMemory(), false, std::make_shared<FixedWallClock>(seeds::seededNow()));
    seeds::seedMemory(store, "graph-1500");
    GraphQuery query;
    query.maxNodes = 1500;
    const auto graph = store.graph(query);
    if (graph.nodes.empty()) return {};
    const auto hub = *std::max_element(graph.nodes.begin(), graph.nodes.end(),
                                       [](const auto& a, const auto& b) { return a.degree < b.degree; });
    for (const auto& edge : graph.edges) {
        const auto other = edge.from == hub.id ? edge.to : edge.to == hub.id ? edge.from : TypedID<Node>();
        for (const auto& node : graph.nodes)
            if (node.id == other && other != hub.id) return {hub.name, node.name};
    }
    return {hub.name, {}};
}

double distance(QPoint a, QPoint b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

TEST(GraphScenarioUnderOpenbox, theGraphSettlesPansZoomsAndLeadsFromAnEntityIntoMemory) {
    ASSERT_TRUE(test::enableAccessibility());
    const fs::path data = test::scenarioDataFolder("graph-scenario", "graph-1500"), work = data.parent_path();
    ASSERT_FALSE(data.empty());
    const auto [hub, other] = hubAndNeighbour();
    ASSERT_FALSE(other.empty()) << hub;

    test::RunningApplication app(data, work / "app.log");
    ASSERT_TRUE(app.shown()) << app.output();
    test::ApplicationUser user(app.pid);

    // 1. A second start hands over to the first, which opens its main window.
    EXPECT_TRUE(test::reopen(data, work / "app-second.log")) << test::fileText(work / "app-second.log");
    ASSERT_TRUE(user.shows("Graph", {}, 60)) << app.output() << user.driver.dump();
    test::saveScreen("graph-scenario-1-main-window");

    // 2. Ctrl+4 shows the graph arranging, then settled.
    ASSERT_TRUE(user.chordUntilShown({test::evdev::leftCtrl, key::four}, "Find entity")) << user.driver.dump();
    user.shows("Knowledge graph", {}, 40);
    test::saveScreen("graph-scenario-2-shown");
    ASSERT_TRUE(user.shows("Knowledge graph", {}, 240)) << user.driver.dump();
    if (user.startingWith("Arranging\u2026 ", 30)) test::saveScreen("graph-scenario-2-arranging");
    // Counts are grouped as the desktop's locale groups them ("1,500" or "1500").
    ASSERT_TRUE(user.startingWith(ui::DisplayText::integer(1500) + " entities", 300)) << user.driver.dump();
    ASSERT_TRUE(user.shows(hub, "push button")) << hub << "\n" << user.driver.dump();
    test::saveScreen("graph-scenario-3-settled");

    const auto canvas = user.driver.find("Knowledge graph");
    ASSERT_TRUE(canvas) << user.driver.dump();
    const auto place = [&](const std::string& name) { return user.driver.find(name, "push button"); };

    // 3. A drag pans the graph by as much as the pointer travelled.
    const QPoint before = place(hub)->center();
    const QPoint from = canvas->center() + QPoint(0, canvas->height() / 3);
    user.driver.drag(from, from + QPoint(120, -80));
    EXPECT_TRUE(desktoptests::eventually(
        [&, &hub = hub] {
            const auto now = place(hub);
            return now && distance(now->center(), before + QPoint(120, -80)) < 12;
        },
        20))
        << "before " << before.x() << "," << before.y() << "\n" << user.driver.dump();
    test::saveScreen("graph-scenario-4-panned");

    // 4. Wheel steps zoom around the pointer: the entity moves away from it.
    const QPoint pivot = canvas->center();
    const auto beforeZoom = place(hub);
    ASSERT_TRUE(beforeZoom);
    const double away = distance(beforeZoom->center(), pivot);
    user.driver.wheel(pivot, -3);
    EXPECT_TRUE(desktoptests::eventually(
        [&, &hub = hub] {
            const auto now = place(hub);
            return now && std::abs(distance(now->center(), pivot) - away) > away * 0.2;
        },
        20))
        << user.driver.dump();
    test::saveScreen("graph-scenario-5-zoomed");

    // 5. A click on the entity opens its panel.
    ASSERT_TRUE(user.click(hub, "push button")) << user.driver.dump();
    ASSERT_TRUE(user.shows(hub + " details")) << user.driver.dump();
    test::saveScreen("graph-scenario-6-panel");

    // 6. "c" centres the graph on it: the entity moves to the middle of the room the toolbar, the
    // legend and the status line leave, near the canvas's own centre.
    const auto beforeCentring = place(hub);
    ASSERT_TRUE(beforeCentring);
    user.keyboard.tap(key::c);
    EXPECT_TRUE(desktoptests::eventually(
        [&, &hub = hub] {
            const auto now = place(hub);
            const auto graph = user.driver.find("Knowledge graph");
            return now && graph && distance(now->center(), beforeCentring->center()) > 5 &&
                   distance(now->center(), graph->center()) < 0.2 * std::min(graph->width(), graph->height());
        },
        20))
        << user.driver.dump();
    test::saveScreen("graph-scenario-7-centred");

    // 7. Ctrl+F, a name and Return reveal that entity.
    user.keyboard.chord({test::evdev::leftCtrl, key::f});
    user.driver.type(other);
    user.driver.pressReturn();
    ASSERT_TRUE(user.shows(other + " details")) << other << "\n" << user.driver.dump();
    test::saveScreen("graph-scenario-8-revealed");

    // 8. Back on the canvas, Return opens it in Memory. The graph is still gliding to centre the
    // entity the search revealed: it is clicked where it comes to rest (a click beside it would
    // clear the selection).
    ASSERT_TRUE(user.driver.clickWhenStill(other, "push button")) << user.driver.dump();
    ASSERT_TRUE(user.shows(other + " details")) << user.driver.dump();
    user.driver.pressReturn();
    ASSERT_TRUE(user.shows("Search people, projects, topics")) << user.driver.dump();
    EXPECT_TRUE(user.shows("Connections")) << user.driver.dump();
    test::saveScreen("graph-scenario-9-memory");
}
