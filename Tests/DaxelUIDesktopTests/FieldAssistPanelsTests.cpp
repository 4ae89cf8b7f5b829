// Rader Ivadev's button panel on a real X display under openbox: it is override-redirect, never
// takes input focus, and takes clicks only on its hit area, so a click beside the button reaches
// the window below and a click on it leaves the active window alone.
#include "DaxelUI/FieldAssist/AppKit/FieldAssistButtonHostView.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"

#include "DaxelCore/Support/Scheduler.hpp"
#include "DesktopTestSupport.hpp"
#include "XConnection.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace daxel;

TEST(FieldAssistPanelsUnderOpenbox, TheButtonPanelTakesNoFocusAndOnlyItsHitArea) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    test::XConnection x;
    test::WindowBelow below;
    below.setGeometry(100, 100, 240, 160);
    below.show();
    ASSERT_TRUE(test::waitFor([&] { return below.isExposed(); }));
    below.requestActivate();
    ASSERT_TRUE(test::waitFor([&] { return x.activeWindow() != XCB_WINDOW_NONE; }));
    const auto active = x.activeWindow();

    ui::ManualMainActor mainActor;
    SystemScheduler scheduler;
    ui::FieldAssistPanel panel;
    panel.setGeometry(150, 140, 80, 50);
    auto* host = new ui::FieldAssistButtonHostView(mainActor, scheduler, panel.contentItem());
    host->setSize({80, 50});
    host->buttonRect = QRectF(10, 12, 22, 22);  // y up: its top edge 16 points below the panel's
    std::vector<ui::FieldAssistButtonHostView::Gesture> gestures;
    host->onGesture = [&](auto g) { gestures.push_back(g); };
    panel.setHitArea(host->buttonRect, std::nullopt);
    panel.show();
    ASSERT_TRUE(test::waitFor([&] { return panel.isExposed(); }));

    const auto window = static_cast<xcb_window_t>(panel.winId());
    EXPECT_TRUE(x.overrideRedirect(window));
    const auto hints = x.property(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2u);
    EXPECT_TRUE(hints[0] & 1) << "the input hint is set";
    EXPECT_EQ(hints[1], 0u) << "and says the panel takes no input focus";

    // 1.5 points left of the button square: the window below gets the click.
    const QPoint beside(150 + 8, 140 + 27);
    x.click(beside);
    ASSERT_TRUE(test::waitFor([&] { return !below.presses.empty(); }));
    EXPECT_EQ(below.presses.front(), beside - below.position());
    EXPECT_TRUE(gestures.empty());

    below.presses.clear();
    x.click(QPoint(150 + 21, 140 + 27));
    ASSERT_TRUE(test::waitFor([&] { return !gestures.empty(); }));
    EXPECT_EQ(gestures, (std::vector{ui::FieldAssistButtonHostView::Gesture::click}));
    EXPECT_TRUE(below.presses.empty());
    EXPECT_EQ(x.activeWindow(), active) << "clicking the button leaves the active window alone";
    EXPECT_EQ(QGuiApplication::focusWindow(), &below);
    test::saveScreen("field-assist-panel-over-a-window");
}

namespace {

/// The root's child that holds `window` (its window-manager frame, or itself).
xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t window) {
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

std::ptrdiff_t stackingIndex(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return -1;
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    const auto* last = first + xcb_query_tree_children_length(tree.get());
    const auto* found = std::find(first, last, window);
    return found == last ? -1 : found - first;
}

}  // namespace

TEST(FieldAssistPanelsUnderOpenbox, TheButtonPanelRisesAgainWhenTheWindowManagerRestacks) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    test::XConnection x;
    ui::FieldAssistPanel panel;
    panel.setGeometry(200, 200, 28, 28);
    panel.show();
    ASSERT_TRUE(test::waitFor([&] { return panel.isExposed(); }));
    const auto panelWindow = static_cast<xcb_window_t>(panel.winId());

    // Another client's unmanaged window goes on top of the panel.
    const xcb_window_t other = xcb_generate_id(x.c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    const uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, other, x.root, 190, 190, 60, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(x.c, other);
    xcb_flush(x.c);
    ASSERT_TRUE(test::waitFor([&] {
        return stackingIndex(x.c, x.root, other) > stackingIndex(x.c, x.root, panelWindow);
    }));

    // A window the window manager maps changes its stacking list: the panel comes back on top.
    test::WindowBelow later;
    later.setGeometry(150, 150, 200, 150);
    later.show();
    ASSERT_TRUE(test::waitFor([&] { return later.isExposed(); }));
    const auto laterFrame = topLevel(x.c, static_cast<xcb_window_t>(later.winId()));
    EXPECT_TRUE(test::waitFor([&] {
        const auto at = stackingIndex(x.c, x.root, panelWindow);
        return at > stackingIndex(x.c, x.root, other) && at > stackingIndex(x.c, x.root, laterFrame);
    })) << "the panel is raised again after the window manager restacked";
    xcb_destroy_window(x.c, other);
    xcb_flush(x.c);
}
