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

#include <gtest/gtest.h>
#include <xcb/xcb.h>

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

std::ptrdiff_t position(const std::vector<xcb_window_t>& order, WId window) {
    auto found = std::find(order.begin(), order.end(), xcb_window_t(window));
    return found == order.end() ? -1 : found - order.begin();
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
