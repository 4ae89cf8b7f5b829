// The welcome tour on a real X display: its window covers the panel's screen, and the panel's
// window (a stand-in here) stays above it, so the real panel shows and takes clicks inside the
// tour's cut-out.
#include "DaxelUI/Onboarding/WelcomeTourController.hpp"

#include "DesktopTestSupport.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace daxel;

namespace {

/// The panel's stand-in: a small frameless window that stays on top, as the panel's does.
class PanelStandIn final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(0xe8, 0x3a, 0xb0)); }
};

/// The root window's children, bottom to top.
std::vector<xcb_window_t> stackingOrder() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    std::vector<xcb_window_t> children;
    if (tree) {
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        children.assign(first, first + xcb_query_tree_children_length(tree.get()));
    }
    xcb_disconnect(connection);
    return children;
}

/// The root's child holding the window: the window itself, or the frame a window manager put
/// it in.
xcb_window_t topLevel(WId window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_window_t current = xcb_window_t(window);
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr), &std::free);
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) break;
        current = tree->parent;
    }
    xcb_disconnect(connection);
    return current;
}

std::ptrdiff_t position(const std::vector<xcb_window_t>& order, WId window) {
    auto found = std::find(order.begin(), order.end(), topLevel(window));
    return found == order.end() ? -1 : found - order.begin();
}

bool isAbove(const QWindow& upper, const QWindow& lower) {
    const auto order = stackingOrder();
    const auto upperAt = position(order, upper.winId());
    const auto lowerAt = position(order, lower.winId());
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

/// A click through XTest, as a person's: the window manager sees it first.
void click(QPoint global) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(global.x()), int16_t(global.y()), 0);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

}  // namespace

TEST(TourStacking, TheTourCoversTheScreenWithThePanelAboveIt) {
    // Drawn by the software renderer, as in the view tests: the display has no GPU, and the
    // GL driver's own allocations would count as leaks.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect frame = screen->geometry();
    PanelStandIn panel;
    panel.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    panel.setGeometry(frame.x() + frame.width() / 2 - 110, frame.y(), 220, 38);
    panel.show();
    ASSERT_TRUE(test::waitFor([&] { return panel.isExposed(); }));

    ui::WelcomeTourController tour;
    int finishes = 0;
    tour.present("Ada", screen, panel.geometry(), "Alt+Space", "Fn", [&] { ++finishes; });
    QQuickView* window = tour.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return window->isExposed(); }));
    EXPECT_EQ(window->geometry(), frame);

    const auto order = stackingOrder();
    const auto tourAt = position(order, window->winId());
    const auto panelAt = position(order, panel.winId());
    ASSERT_GE(tourAt, 0);
    ASSERT_GE(panelAt, 0);
    EXPECT_GT(panelAt, tourAt) << "the panel stays above the tour";
    test::saveScreen("tour-over-the-screen");

    // Ended, the tour window goes once its fade is over.
    tour.model()->press(ui::TourKey::escape);
    ASSERT_TRUE(test::waitFor([&] { return !tour.isShowing(); }));
    EXPECT_EQ(finishes, 1);
}

// Under openbox (and again under xfwm4), which activate the tour after it is shown and raise it
// on every click, on two monitors with the panel on the second: the tour covers the second
// monitor where the window manager could have pulled it onto the first, the panel (wider than
// the pill it starts as) ends above the tour each time, and the cut-out is cut around the
// panel's own frame.
TEST(TourStackingUnderOpenboxOnTwoMonitors, ThePanelStaysAboveTheTourAfterTheWindowManagerRaisesIt) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    ASSERT_TRUE(test::waitFor([] { return QGuiApplication::screens().size() == 2; }))
        << QGuiApplication::screens().size() << " screens";
    QScreen* second = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().x() > 0) second = screen;
    ASSERT_NE(second, nullptr);
    const QRect frame = second->geometry();
    EXPECT_EQ(frame, QRect(1280, 0, 1280, 800));

    PanelStandIn panel;
    panel.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    panel.setScreen(second);
    panel.setGeometry(frame.x() + frame.width() / 2 - 280, frame.y() + 8, 560, 44);
    panel.show();
    ASSERT_TRUE(test::waitFor([&] { return panel.isExposed(); }));
    // Where the window manager put it.
    ASSERT_TRUE(test::waitFor([&] { return panel.frameGeometry().width() == 560; }));
    const QRect panelFrame = panel.frameGeometry();

    ui::WelcomeTourController tour;
    tour.present("Ada", second, panelFrame, "Alt+Space", "Fn", [] {});
    QQuickView* window = tour.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return window->isExposed() && window->isActive(); }))
        << "the window manager activates the tour";
    EXPECT_EQ(window->screen(), second);
    EXPECT_EQ(window->geometry(), frame) << "where the window manager put the tour";
    EXPECT_TRUE(test::waitFor([&] { return isAbove(panel, *window); })) << "the panel is back above the tour";

    // A click on the dimmer: openbox raises the tour, the tour moves to its first step, and the
    // panel goes back on top.
    click(QPoint(frame.x() + 100, frame.y() + 700));
    ASSERT_TRUE(test::waitFor([&] { return *tour.model()->index == 1; }));
    EXPECT_TRUE(test::waitFor([&] { return isAbove(panel, *window); })) << "above again after the click";

    const QRectF local = QRectF(panelFrame).translated(-frame.topLeft());
    EXPECT_EQ(tour.model()->cutout(),
              (ScreenRect{local.x() - 10, local.y() - 12, local.width() + 20, local.height() + 16}));
    QTest::qWait(1200);  // the fade-in and the step's spring, for the picture
    const QImage shot(QString::fromStdString(test::saveScreen("tour-openbox-second-monitor", second)));
    const QPoint inside = panelFrame.center() - frame.topLeft();
    EXPECT_EQ(QColor(shot.pixel(inside)), QColor(0xe8, 0x3a, 0xb0)) << "the panel shows in the cut-out";
    EXPECT_LT(qGray(shot.pixel(40, 760)), 60) << "the rest is dimmed";

    tour.model()->press(ui::TourKey::escape);
    ASSERT_TRUE(test::waitFor([&] { return !tour.isShowing(); }));
}
