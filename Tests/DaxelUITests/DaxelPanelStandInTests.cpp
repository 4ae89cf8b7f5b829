// The display-top panel's stand-in on the offscreen platform: what it shows reads as on Linux.
#include "DaxelUI/StandIns/DaxelWindowController.hpp"

#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;

TEST(DaxelPanelStandIn, ItsStatusAndToastsReadAsOnLinux) {
    test::QtTestApplication app;
    DaxelViewModel model(test::services(), nullptr);
    DaxelWindowController controller(model);
    model.showToast("Capture is off until you allow corvan-daxel in System Settings. Press \u2318Z to undo.", 60);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.panel()));
    EXPECT_EQ(controller.panel()->findChild<QLabel*>("status")->text(),
              "Capture is off until you allow corvan-daxel in system settings. Press Ctrl+Z to undo.");
}
