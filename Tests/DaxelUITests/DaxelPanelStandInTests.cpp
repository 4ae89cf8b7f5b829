// The display-top panel's stand-in on the offscreen platform: the tour is placed around the
// panel's own frame, which a longer status makes wider than the pill it starts as, and what it
// shows reads as on Linux.
#include "DaxelUI/StandIns/DaxelWindowController.hpp"

#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;

TEST(DaxelPanelStandIn, ItsPlacementIsThePanelsRealFrameShownOrNot) {
    test::QtTestApplication app;
    ManualMainActor main;
    VirtualScheduler scheduler;
    DaxelViewModel model(test::services(), nullptr, nullptr, main, scheduler);
    DaxelWindowController controller(model);
    model.showToast("Capture is off until you allow corvan-daxel in System Settings. Press \u2318Z to undo.", std::chrono::seconds(60));

    const auto hidden = controller.restingPlacement();
    ASSERT_TRUE(hidden);
    EXPECT_GT(hidden->pillFrame.width(), 420) << "wider than the pill for this text";

    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    const auto shown = controller.restingPlacement();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pillFrame, controller.panel()->frameGeometry());
    EXPECT_EQ(shown->pillFrame, hidden->pillFrame) << "placed where it said it would be";
    const QRect area = shown->screen->availableGeometry();
    EXPECT_NEAR(shown->pillFrame.center().x(), area.center().x(), 1) << "centred on its screen";

    EXPECT_EQ(controller.panel()->findChild<QLabel*>("status")->text(),
              "Capture is off until you allow corvan-daxel in system settings. Press Ctrl+Z to undo.");
}
