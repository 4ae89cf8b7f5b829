// The panel's screen snapshots on a real X display: the RandR output as the display number and
// the frames flipped about the primary screen's bottom edge.
#include "DaxelUI/AppKit/QtScreens.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace daxel;
using namespace daxel::ui;

namespace {

/// The RandR name of an output, read on a connection of the test's own.
std::string outputName(uint32_t output) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::string name;
    std::unique_ptr<xcb_randr_get_output_info_reply_t, decltype(&std::free)> info(
        xcb_randr_get_output_info_reply(connection, xcb_randr_get_output_info(connection, output, XCB_CURRENT_TIME),
                                        nullptr),
        &std::free);
    if (info)
        name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                    std::size_t(xcb_randr_get_output_info_name_length(info.get())));
    xcb_disconnect(connection);
    return name;
}

}  // namespace

TEST(PanelScreensOnX11, theDisplayNumberIsTheScreensRandROutput) {
    const auto screens = QtScreens::screens();
    ASSERT_FALSE(screens.empty());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const auto& first = screens.front();
    EXPECT_NE(first.displayID, 0u);
    EXPECT_EQ(outputName(first.displayID), primary->name().toStdString());

    // The runner's 1280 × 800 screen stands at the origin of the y-up space.
    EXPECT_EQ(first.frame, (ScreenRect{0, 0, 1280, 800}));
    EXPECT_FALSE(first.hasHousing());
    const auto metrics = DaxelGeometry::metrics(first);
    EXPECT_EQ(metrics.anchorRect, (ScreenRect{609, 774, 62, 26}));
    const auto idle = DaxelGeometry::frame(DaxelGeometry::size(PillPresentation::idle(false), metrics), metrics);
    // The idle pill hangs from Qt's top edge.
    EXPECT_EQ(QtScreens::qtGeometry(idle), QRect(601, 0, 78, 26));
}
