// Rader Ivadev's overlay with its real panels on an X display: the focused field's button panel
// is a 22 × 22 window 24 points left of the field, follows the field when it moves, and leaves
// the screen for a secure field. The field events are fed to the coordinator as the focused-field
// source would send them.
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"
#include "DaxelUI/FieldAssist/AppKit/QtFieldAssistPanelHost.hpp"
#include "DaxelUI/FieldAssist/Views/CorvanelleMarkView.hpp"

#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>
#include <unistd.h>

using namespace daxel;
using namespace daxel::ui;
using namespace daxel::ui::fieldassist_test;

namespace {

QRect rootGeometry(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (!reply) return {};
    return QRect(reply->x, reply->y, reply->width, reply->height);
}

bool isViewable(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

TEST(FieldAssistOverlayOnX11, TheButtonPanelStandsLeftOfTheFieldFollowsItAndLeavesForASecureField) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QtMainActor main;
    SystemScheduler scheduler;
    FieldAssistViewTime::install(main, scheduler);
    const auto folder = std::filesystem::temp_directory_path() / ("daxel-overlay-x11-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto focus = std::make_shared<FedFocusSource>();
    auto fills = std::make_shared<BlockingFillService>();
    auto coordinator = std::make_shared<FieldAssistCoordinator>(main, scheduler, focus, fills,
                                                                std::make_shared<JSONSettingsStore>(folder / "settings.json"),
                                                                std::make_shared<SystemWallClock>());
    auto preferences = std::make_shared<AccessibilityPreferences>();
    auto host = std::make_shared<QtFieldAssistPanelHost>(main, scheduler, preferences);
    platform::RecordingSounds sounds;
    auto overlay = std::make_shared<FieldAssistOverlay>(main, scheduler, coordinator, host, nullptr, nullptr, sounds);
    coordinator->setSurface(overlay);
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));

    const auto field = textField("email", ScreenRect{300, 200, 240, 30});
    coordinator->send(FieldAssistInput::focus(FieldFocusEvent{FieldFocusEvent::Focused{field}}));
    ASSERT_NE(host->buttonPanel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->buttonPanel()));
    const auto window = xcb_window_t(host->buttonPanel()->winId());
    // The button's square 4 points left of the field, centred on its first line, in a margin of 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rootGeometry(x, window) == QRect(276, 203, 22, 22); }))
        << rootGeometry(x, window).x() << "," << rootGeometry(x, window).y();
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->model().isShown(); }));
    // The appear has run its course; the panel is transparent around the mark, so the picture
    // puts it on grey.
    auto* body = host->hostView()->findChild<QQuickItem*>("body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->opacity() == 1.0; }));
    const QImage shown = host->buttonPanel()->grabWindow();
    QImage sheet(shown.size(), QImage::Format_ARGB32);
    sheet.fill(QColor("#6b7280"));
    QPainter(&sheet).drawImage(0, 0, shown);
    EXPECT_TRUE(sheet.save(QString::fromStdString(std::string(DAXEL_TEST_OUTPUT_DIR) + "/field-assist-button-on-x11.png")));

    coordinator->send(FieldAssistInput::focus(FieldFocusEvent{FieldFocusEvent::Moved{field.id, ScreenRect{350, 260, 240, 30}}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rootGeometry(x, window) == QRect(326, 263, 22, 22); }));

    auto password = textField("password", ScreenRect{300, 240, 240, 30}, "Password");
    password.isSecure = true;
    password.inputType = FieldInputType::unknown;
    coordinator->send(FieldAssistInput::focus(FieldFocusEvent{FieldFocusEvent::Focused{password}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isViewable(x, window); }));

    xcb_disconnect(x);
    overlay->stop();
    fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
    coordinator.reset();
    overlay.reset();
    FieldAssistViewTime::uninstall();
    std::filesystem::remove_all(folder);
}
