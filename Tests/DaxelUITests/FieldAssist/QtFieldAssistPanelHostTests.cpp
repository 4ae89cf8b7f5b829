// The desktop panel host on the offscreen platform: the conversion between the overlay's y-up
// space and root coordinates, the button panel made once with its drawing, moved, given its hit
// area and texts, and a picture of the button with its chip on either side; the button leaves the
// accessibility bus's showing elements when its panel is ordered out.
#include "DaxelUI/AppKit/AtspiAnnouncer.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"
#include "DaxelUI/FieldAssist/AppKit/QtFieldAssistPanelHost.hpp"
#include "DaxelUI/FieldAssist/Views/FieldAssistStyle.hpp"

#include "DaxelUITests/FieldAssist/FieldAssistViewsSupport.hpp"

#include <QAccessible>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace daxel::ui {
namespace {

TEST(QtFieldAssistPanelHost, ConvertsBetweenTheBottomLeftSpaceAndRootCoordinates) {
    struct Case { GlobalRect global; QRect root; };
    for (const auto& c : std::vector<Case>{{{0, 0, 100, 50}, QRect(0, 1030, 100, 50)},
                                           {{276, 861, 22, 22}, QRect(276, 197, 22, 22)},
                                           {{-200, 1080, 10, 10}, QRect(-200, -10, 10, 10)}}) {
        EXPECT_EQ(QtFieldAssistPanelHost::toRoot(c.global, 1080), c.root);
        EXPECT_EQ(QtFieldAssistPanelHost::fromRoot(c.root, 1080), c.global);
    }
}

TEST(QtFieldAssistPanelHost, MakesTheButtonPanelOnceAndMovesItWhereTheOverlaySays) {
    daxel::test::ViewSheet time;  // the views' time and the application
    FieldAssistPresentation presentation;
    presentation.isVisible = true;
    FieldAssistOverlayModel model(presentation);  // outlives the drawing that reads it
    QtFieldAssistPanelHost host(time.mainActor, time.scheduler, time.preferences);
    const double height = host.primaryScreenHeight();
    ASSERT_GT(height, 0);
    ASSERT_EQ(host.screens().size(), std::size_t(QGuiApplication::screens().size()));
    EXPECT_EQ(host.screens().front().frame.height, height);
    model.setIsShown(true);
    model.setAccessoryEdge(FieldAssistAccessoryEdge::trailing);
    const FieldAssistChip chip{"Undo", "arrow.uturn.backward", FieldAssistChipAction::undo(), "Undo the fill"};
    model.setChipWidth(FieldAssistStyle::chipWidth(chip));
    model.setDisplayedChip(chip);
    host.makeButtonPanel(model, {});
    host.makeButtonPanel(model, {});
    ASSERT_NE(host.buttonPanel(), nullptr);
    const double panelWidth = 2 + 18 + 4 + model.chipWidth() + 2;
    const GlobalRect frame{40, height - 100, panelWidth, 22};
    host.setButtonPanelFrame(frame);
    host.setButtonHitArea({2, 2, 18, 18}, GlobalRect{24, 2, model.chipWidth(), 18});
    host.setButtonAccessibility({"Daxel: fill Email address", "Ready", "Click to fill", std::nullopt, "Undo the fill"});
    host.orderButtonPanelFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.buttonPanel()));
    EXPECT_TRUE(host.isButtonPanelVisible());
    EXPECT_EQ(host.buttonPanel()->geometry(), QRect(40, 78, int(panelWidth), 22));
    EXPECT_EQ(host.buttonPanelFrame(), frame);
    EXPECT_EQ(host.hostView()->size(), QSizeF(panelWidth, 22));
    EXPECT_EQ(host.hostView()->accessibilityTitle, "Daxel: fill Email address");
    EXPECT_EQ(host.toolTip(), "Undo the fill");
    EXPECT_TRUE(host.hostView()->chipRect);
    // The picture of the panel: the mark on the left, the chip after it.
    const QImage picture = host.buttonPanel()->grabWindow();
    ASSERT_FALSE(picture.isNull());
    QImage sheet(picture.size(), QImage::Format_ARGB32);
    sheet.fill(QColor("#6b7280"));
    QPainter(&sheet).drawImage(0, 0, picture);
    EXPECT_TRUE(sheet.save(QString::fromStdString(
        (std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / "field-assist-button-panel-trailing-chip.png").string())));
    // Leading: the chip before the mark.
    model.setAccessoryEdge(FieldAssistAccessoryEdge::leading);
    QCoreApplication::processEvents();
    const QImage leading = host.buttonPanel()->grabWindow();
    QImage sheet2(leading.size(), QImage::Format_ARGB32);
    sheet2.fill(QColor("#6b7280"));
    QPainter(&sheet2).drawImage(0, 0, leading);
    EXPECT_TRUE(sheet2.save(QString::fromStdString(
        (std::filesystem::path(DAXEL_TEST_OUTPUT_DIR) / "field-assist-button-panel-leading-chip.png").string())));
    // On the accessibility bus the button shows while its panel does, and not once it is ordered out.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(host.hostView());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), "Daxel: fill Email address");
    EXPECT_FALSE(button->state().invisible);
    host.orderButtonPanelOut();
    EXPECT_FALSE(host.isButtonPanelVisible());
    EXPECT_TRUE(button->state().invisible);
    host.orderButtonPanelFront();
    EXPECT_FALSE(button->state().invisible);
    host.orderButtonPanelOut();
}

}  // namespace
}  // namespace daxel::ui

namespace daxel::ui {
namespace {

TEST(AtspiAnnouncer, NinetyIsAssertiveTheChatsFiftyPoliteAndWithoutABusNothingIsSent) {
    EXPECT_EQ(AtspiAnnouncer::politeness(90), 2);
    EXPECT_EQ(AtspiAnnouncer::politeness(50), 1);
    daxel::test::QtTestApplication app;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = bus ? bus : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    AtspiAnnouncer announcer;
    announcer.announce("", 90);
    announcer.announce("Filling Email address.", 90);  // no accessibility bus answers: returns quietly
    if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
}  // namespace daxel::ui
