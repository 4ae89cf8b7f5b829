// The graph canvas in a window on a real display with a window manager, over the real layout
// engine and the "graph-1500" preset in the real store: the layout settles within its 400 ticks
// and a screenshot is saved. Then, through AT-SPI as a screen reader sees the program, the
// "Knowledge graph" is found with its node buttons, and invoking "Show connections" on one of
// them grows the graph.
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/MainWindow/Graph/GraphCanvasView.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"

#include "DaxelCore/GraphLayout/ForceDirectedLayoutEngine.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DesktopTestSupport.hpp"
#include "Fixtures/app/MemorySeeds.hpp"

#include <atspi/atspi.h>

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace daxel;
using namespace daxel::ui;
using namespace std::chrono_literals;

namespace {

std::string textOf(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

/// The first accessible named `name` under `root`, depth first; a new reference, or null.
AtspiAccessible* findNamed(AtspiAccessible* root, const std::string& name, int depth = 0) {
    if (!root || depth > 40) return nullptr;
    if (textOf(atspi_accessible_get_name(root, nullptr)) == name) return static_cast<AtspiAccessible*>(g_object_ref(root));
    const int count = atspi_accessible_get_child_count(root, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(root, i, nullptr);
        AtspiAccessible* found = findNamed(child, name, depth + 1);
        if (child) g_object_unref(child);
        if (found) return found;
    }
    return nullptr;
}

/// What the screen reader found, asked on a thread of its own while the program's event loop
/// answers.
struct ScreenReaderReport {
    bool found = false;
    int children = 0;
    std::string firstRole;
    std::string pressedName;
    bool invoked = false;
};

ScreenReaderReport readAndExpand(int pid) {
    ScreenReaderReport report;
    // The reader's bus connection is served on a context of this thread alone: left on the
    // default context, Qt's main loop would dispatch it too and take the answers a call here
    // waits for, each such call then lasting its full timeout.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    atspi_init();
    atspi_set_main_context(context);
    AtspiAccessible* desktop = atspi_get_desktop(0);
    // The program embeds itself in the registry's desktop a moment after its bridge is on; the
    // reader looks again until it is there (for ten seconds at most).
    AtspiAccessible* application = nullptr;
    for (int attempt = 0; attempt < 200 && !application; ++attempt) {
        if (attempt > 0) g_usleep(50'000);
        const int apps = atspi_accessible_get_child_count(desktop, nullptr);
        for (int i = 0; i < apps && !application; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (app && atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid)) application = app;
            else if (app) g_object_unref(app);
        }
    }
    AtspiAccessible* graph = findNamed(application, "Knowledge graph");
    if (graph) {
        report.found = true;
        report.children = atspi_accessible_get_child_count(graph, nullptr);
        // The second child: the best-connected neighbour of the focus (the focus itself comes first).
        AtspiAccessible* node = report.children > 1 ? atspi_accessible_get_child_at_index(graph, 1, nullptr) : nullptr;
        if (node) {
            report.firstRole = textOf(atspi_accessible_get_role_name(node, nullptr));
            report.pressedName = textOf(atspi_accessible_get_name(node, nullptr));
            if (AtspiAction* action = atspi_accessible_get_action_iface(node)) {
                const int actions = atspi_action_get_n_actions(action, nullptr);
                for (int a = 0; a < actions && !report.invoked; ++a) {
                    const std::string actionName = textOf(atspi_action_get_action_name(action, a, nullptr));
                    const std::string localized = textOf(atspi_action_get_localized_name(action, a, nullptr));
                    if (actionName == "Show connections" || localized == "Show connections")
                        report.invoked = atspi_action_do_action(action, a, nullptr);
                }
                g_object_unref(action);
            }
            g_object_unref(node);
        }
        g_object_unref(graph);
    }
    if (application) g_object_unref(application);
    g_object_unref(desktop);
    atspi_exit();
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return report;
}

TEST(GraphCanvasUnderOpenbox, theCanvasSettlesOverTheRealEngineAndAScreenReaderExpandsANode) {
    QtMainActor main;
    VirtualScheduler scheduler;
    auto store = std::make_shared<SQLiteMemoryStore>(StoreLocation::inMemory(), false,
                                                     std::make_shared<FixedWallClock>(seeds::seededNow()));
    seeds::seedMemory(*store, "graph-1500");
    GraphExplorerViewModel model(store, std::make_shared<ForceDirectedLayoutEngine>(10),
                                 std::make_shared<FixedWallClock>(seeds::seededNow()), GraphExplorerViewModel::Lookup{},
                                 ForceLayoutParameters{60, 300, 0.02, 0.9, 400, 0.05, 24301}, 1500, main, scheduler);

    // The application's windows are QML ones: Qt Quick's types are registered by then.
    QQmlEngine engine;
    QQmlComponent quick(&engine);
    quick.setData("import QtQuick\nItem {}", QUrl());
    std::unique_ptr<QObject> probe(quick.create());
    ASSERT_TRUE(probe) << quick.errorString().toStdString();

    // The software scene graph, as the application's windows use on a display without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.setTitle("Knowledge graph test");
    window.setColor(QColor(40, 40, 40));
    window.resize(1200, 800);
    auto* canvas = new GraphCanvasView(model, window.contentItem());
    canvas->setWindowBackground(window.color());
    canvas->setSize(QSizeF(1200, 800));
    model.setViewSize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Qt turns its accessibility bridge on once the session's accessibility bus is running, as it
    // is on a desktop with a screen reader; here the bus is started on demand.
    QDBusConnection::sessionBus().interface()->startService("org.a11y.Bus");
    ASSERT_TRUE(test::waitFor([] { return QAccessible::isActive(); }, 30s)) << "the accessibility bridge stayed off";

    int64_t frames = 0;
    auto counting = model.layout().observe([&](const auto&) { ++frames; });
    model.reload();
    bool idle = false;
    model.waitUntilIdle([&] { idle = true; });
    ASSERT_TRUE(test::waitFor([&] { return idle; }, 240s));
    ASSERT_TRUE(model.layout()->has_value());
    EXPECT_TRUE((*model.layout())->isSettled);
    EXPECT_LE((*model.layout())->iterations, 400);
    EXPECT_GT(frames, 1) << "the layout streamed in";
    EXPECT_EQ(model.snapshot()->nodes.size(), 1500u);
    test::waitFor([] { return false; }, 300ms);  // the last frame reaches the screen
    test::saveScreen("graph-desktop-1-settled");

    // A neighbourhood leaves room to grow: centre on the best-connected entity.
    TypedID<Node> hub;
    int64_t degree = -1;
    for (const auto& [id, node] : model.nodesByID())
        if (node.degree > degree) std::tie(hub, degree) = std::pair{id, node.degree};
    model.focusOn(hub, 1);
    idle = false;
    model.waitUntilIdle([&] { idle = true; });
    ASSERT_TRUE(test::waitFor([&] { return idle; }, 120s));
    QCoreApplication::processEvents();
    const auto before = model.snapshot()->nodes.size();
    ASSERT_LT(before, 1500u);

    std::atomic<bool> done = false;
    ScreenReaderReport report;
    std::thread reader([&] {
        report = readAndExpand(static_cast<int>(QCoreApplication::applicationPid()));
        done = true;
    });
    const bool answered = test::waitFor([&] { return done.load(); }, 120s);
    reader.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(report.found) << "no \"Knowledge graph\" on the accessibility bus";
    EXPECT_GT(report.children, 1);
    EXPECT_EQ(report.firstRole, "push button");
    EXPECT_FALSE(report.pressedName.empty());
    ASSERT_TRUE(report.invoked);
    EXPECT_TRUE(test::waitFor([&] { return model.snapshot()->nodes.size() > before; }, 60s))
        << "the graph grew around " << report.pressedName;
    idle = false;
    model.waitUntilIdle([&] { idle = true; });
    ASSERT_TRUE(test::waitFor([&] { return idle; }, 120s));
    test::waitFor([] { return false; }, 300ms);
    test::saveScreen("graph-desktop-2-expanded");
}

}  // namespace
