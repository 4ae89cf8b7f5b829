// The chat window on a real X display under openbox: its first show centres it at 820 × 640, the
// window manager keeps it at least 520 × 420, a window-manager close (WM_DELETE_WINDOW) and
// close() each report the close once, and a second launch restores the frame while a frame off
// every screen is centred again.
#include "DaxelUI/Chat/AppKit/ChatWindowController.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"
#include "XConnection.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace daxel;
using namespace daxel::ui;

namespace {

struct ChatWindowBench {
    chatworld::ChatWorld world;
    std::shared_ptr<ChatSessionStore> sessions = std::make_shared<ChatSessionStore>(world.dependencies());
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::unique_ptr<ChatWindowController> controller;
    std::vector<bool> reports;
    test::XConnection x;

    ChatWindowBench() {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        sessions->start();
        world.main.drainUntilIdle();
        launch();
    }
    void launch() {
        controller = std::make_unique<ChatWindowController>(sessions, defaults, nullptr);
        controller->onVisibilityChange = [this](bool visible) { reports.push_back(visible); };
    }
    xcb_window_t id() { return xcb_window_t(controller->window()->winId()); }
    bool shown() {
        controller->show();
        return QTest::qWaitForWindowExposed(controller->window()) &&
               QTest::qWaitFor([&] { return x.geometry(id()).width() > 0; });
    }
    /// Waits for the window to have left the screen and the close to be reported.
    bool closed(std::size_t reportCount) {
        return QTest::qWaitFor([&] { return !controller->isVisible() && reports.size() == reportCount; });
    }
    void deleteWindow() {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id();
        event.type = x.atom("WM_PROTOCOLS");
        event.data.data32[0] = x.atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x.c, 0, id(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(x.c);
    }
};

}  // namespace

TEST(ChatWindowUnderOpenbox, firstShowCentresAndTheWindowManagerKeepsTheMinimum) {
    ChatWindowBench bench;
    ASSERT_TRUE(bench.shown());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = bench.x.geometry(bench.id());
    EXPECT_EQ(frame.size(), QSize(820, 640));
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 2);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 40) << "centred, give or take the title bar";
    EXPECT_EQ(bench.reports, std::vector<bool>{true});

    // A request below the minimum size is held at 520 × 420.
    const uint32_t size[] = {300, 200};
    xcb_configure_window(bench.x.c, bench.id(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(bench.x.c);
    bench.controller->window()->resize(300, 200);
    QTest::qWait(300);
    const QRect small = bench.x.geometry(bench.id());
    EXPECT_GE(small.width(), 520);
    EXPECT_GE(small.height(), 420);
}

TEST(ChatWindowUnderOpenbox, aWindowManagerCloseAndCloseEachReportOnce) {
    ChatWindowBench bench;
    ASSERT_TRUE(bench.shown());
    bench.deleteWindow();
    ASSERT_TRUE(bench.closed(2));
    EXPECT_EQ(bench.reports, (std::vector<bool>{true, false}));
    ASSERT_TRUE(bench.shown());
    bench.controller->close();
    ASSERT_TRUE(bench.closed(4));
    QTest::qWait(200);
    EXPECT_EQ(bench.reports, (std::vector<bool>{true, false, true, false}));
}

/// Escape, where nothing inside takes it, and Ctrl+W close the window, each reported once; a
/// closed window's elements report nothing showing to a screen reader.
TEST(ChatWindowUnderOpenbox, escapeAndCtrlWCloseItAndNothingOfItShowsOnceClosed) {
    ChatWindowBench bench;
    bench.world.addConversation("c1", "Budget");
    bench.world.addExchange("c1", 4);
    bench.controller->show(TypedID<Conversation>("c1"));
    bench.world.main.drainUntilIdle();
    ASSERT_TRUE(bench.shown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.controller->window()->isActive(); }));
    const auto showing = [&] {
        std::vector<std::string> found;
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
            for (int i = 0; i < at->childCount(); ++i) {
                auto* child = at->child(i);
                if (!child) continue;
                if (!child->state().invisible && child->role() == QAccessible::ListItem)
                    found.push_back(child->text(QAccessible::Name).toStdString());
                walk(child);
            }
        };
        if (auto* root = QAccessible::queryAccessibleInterface(bench.controller->window())) walk(root);
        return found;
    };
    QTest::qWait(300);
    EXPECT_FALSE(showing().empty()) << "the messages show while the window is open";

    QTest::keyClick(bench.controller->window(), Qt::Key_Escape);
    ASSERT_TRUE(bench.closed(2)) << "Escape closes it";
    std::string left;
    for (const auto& name : showing()) left += "\n  " + name;
    EXPECT_TRUE(left.empty()) << "still showing once closed:" << left;

    ASSERT_TRUE(bench.shown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.controller->window()->isActive(); }));
    QTest::keyClick(bench.controller->window(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(bench.closed(4)) << "Ctrl+W closes it";
    EXPECT_EQ(bench.reports, (std::vector<bool>{true, false, true, false}));
}

TEST(ChatWindowUnderOpenbox, aSecondLaunchRestoresTheFrameAndAnOffScreenOneIsCentred) {
    ChatWindowBench bench;
    ASSERT_TRUE(bench.shown());
    bench.controller->window()->setGeometry(QRect(60, 80, 700, 520));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.controller->window()->geometry().size() == QSize(700, 520); }));
    QTest::qWait(200);
    const QRect left = bench.controller->window()->geometry();
    bench.controller->close();
    ASSERT_TRUE(bench.closed(2));

    bench.launch();
    ASSERT_TRUE(bench.shown());
    EXPECT_EQ(bench.controller->window()->geometry().size(), left.size());
    EXPECT_LE((bench.controller->window()->geometry().topLeft() - left.topLeft()).manhattanLength(), 40);
    bench.controller->close();
    ASSERT_TRUE(bench.closed(4));

    bench.defaults->setValue(ChatWindowController::frameKey,
                             JSONValue::object({{"x", 9000}, {"y", 9000}, {"width", 700}, {"height", 520}}));
    bench.launch();
    ASSERT_TRUE(bench.shown());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = bench.x.geometry(bench.id());
    EXPECT_EQ(frame.size(), QSize(820, 640));
    EXPECT_TRUE(area.intersects(frame)) << "on screen again";
}
