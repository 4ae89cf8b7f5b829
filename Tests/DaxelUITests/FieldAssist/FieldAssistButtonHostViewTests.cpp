#include "DaxelUI/FieldAssist/AppKit/FieldAssistButtonHostView.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPanel.hpp"
#include "DaxelUI/FieldAssist/AppKit/FieldAssistPencilHostView.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace daxel::ui {
namespace {

using namespace std::chrono_literals;
using Gesture = FieldAssistButtonHostView::Gesture;

// A 80 × 50 panel; the button square at (10, 12) 22 × 22 and a chip at (34, 14) 40 × 18, both
// y-up. Points below are y-up panel points too.
class ButtonHostFixture : public ::testing::Test {
protected:
    static constexpr int panelHeight = 50;

    void SetUp() override {
        panel.resize(80, panelHeight);
        host = new FieldAssistButtonHostView(mainActor, scheduler, panel.contentItem());
        host->setSize({80, panelHeight});
        host->buttonRect = QRectF(10, 12, 22, 22);
        host->onGesture = [this](Gesture g) { gestures.push_back(g); };
        host->onPressChange = [this](bool p) { presses.push_back(p); };
        host->onHoverChange = [this](bool h) { hovers.push_back(h); };
        panel.show();
    }
    void withChip() { host->chipRect = QRectF(34, 14, 40, 18); }

    static QPoint at(int x, int y) { return {x, panelHeight - y}; }
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(&panel, button, mods, p);
    }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseRelease(&panel, button, mods, p);
    }
    void drag(QPoint p) { QTest::mouseMove(&panel, p); }
    void wait(MonotonicClock::Duration d) {
        scheduler.advance(d);
        mainActor.drain();
    }

    test::QtTestApplication app;
    ManualMainActor mainActor;
    VirtualScheduler scheduler;
    FieldAssistPanel panel;
    FieldAssistButtonHostView* host = nullptr;
    std::vector<Gesture> gestures;
    std::vector<bool> presses;
    std::vector<bool> hovers;
};

TEST_F(ButtonHostFixture, HitTestingClaimsTheButtonGrownByOnePointAndTheChip) {
    withChip();
    struct Case { QPointF panelPoint; bool claimed; };
    for (const auto& [p, claimed] : std::vector<Case>{
             {{20, 24}, true},
             {{9.5, 24}, true},    // 0.5 outside the left edge
             {{8.5, 24}, false},   // 1.5 outside
             {{20, 34.5}, true},   // 0.5 above
             {{20, 35.5}, false},  // 1.5 above
             {{20, 10.5}, false},  // 1.5 below
             {{50, 24}, true},     // on the chip
             {{50, 9}, false},     // under the chip
             {{78, 45}, false},    // elsewhere in the panel
         }) {
        EXPECT_EQ(host->contains({p.x(), panelHeight - p.y()}), claimed) << p.x() << "," << p.y();
    }
}

TEST_F(ButtonHostFixture, ReleaseWithinTheDragMarginClicksAndBeyondItReportsNothing) {
    struct Case { QPoint releaseAt; std::vector<Gesture> reported; };
    for (const auto& [where, reported] : std::vector<Case>{
             {at(20, 24), {Gesture::click}},
             {at(32 + 8, 24), {Gesture::click}},  // 8 points right of the square
             {at(20, 12 - 8), {Gesture::click}},   // 8 points below
             {at(32 + 12, 24), {}},               // 12 points right
         }) {
        gestures.clear();
        presses.clear();
        press(at(20, 24));
        drag(where);
        release(where);
        EXPECT_EQ(gestures, reported) << where.x() << "," << where.y();
        ASSERT_FALSE(presses.empty());
        EXPECT_TRUE(presses.front());
        EXPECT_FALSE(presses.back()) << "the release always turns the press feedback off";
    }
}

TEST_F(ButtonHostFixture, PressesOutsideTheClaimedAreaAreNotTheHostsToHandle) {
    for (const auto where : {at(78, 45), at(8, 24)}) {
        press(where);
        release(where);
        press(where, Qt::RightButton);
        release(where, Qt::RightButton);
    }
    EXPECT_TRUE(gestures.empty());
    EXPECT_TRUE(presses.empty());
}

TEST_F(ButtonHostFixture, OptionClickAndRightClickReportOptions) {
    press(at(20, 24), Qt::LeftButton, Qt::AltModifier);
    release(at(20, 24), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(gestures, (std::vector{Gesture::options}));
    press(at(20, 24), Qt::RightButton);
    EXPECT_EQ(gestures, (std::vector{Gesture::options, Gesture::options})) << "at once, on the press";
    release(at(20, 24), Qt::RightButton);
    EXPECT_EQ(gestures.size(), 2u);
}

TEST_F(ButtonHostFixture, ALongPressReportsOptionsOnceAndItsReleaseNothing) {
    press(at(20, 24));
    wait(449ms);
    EXPECT_TRUE(gestures.empty());
    wait(1ms);
    EXPECT_EQ(gestures, (std::vector{Gesture::options}));
    EXPECT_EQ(presses, (std::vector{true, false}));
    drag(at(21, 25));
    EXPECT_EQ(presses.back(), false) << "no press feedback after the long press fired";
    release(at(20, 24));
    wait(1s);
    EXPECT_EQ(gestures, (std::vector{Gesture::options}));
}

TEST_F(ButtonHostFixture, DraggingOutCancelsTheLongPressAndBackInRestoresOnlyTheFeedback) {
    press(at(20, 24));
    wait(200ms);
    drag(at(32 + 15, 24));
    EXPECT_EQ(presses, (std::vector{true, false}));
    drag(at(20, 24));
    EXPECT_EQ(presses, (std::vector{true, false, true}));
    wait(1s);
    EXPECT_TRUE(gestures.empty()) << "the long press was cancelled";
    release(at(20, 24));
    EXPECT_EQ(gestures, (std::vector{Gesture::click}));
}

TEST_F(ButtonHostFixture, AQuickClickLeavesNoLongPressBehind) {
    press(at(20, 24));
    release(at(20, 24));
    wait(1s);
    EXPECT_EQ(gestures, (std::vector{Gesture::click}));
}

TEST_F(ButtonHostFixture, AChipPressReportsChipOnlyWhenReleasedOnTheChipAndNeverPresses) {
    withChip();
    struct Case { QPoint releaseAt; std::vector<Gesture> reported; };
    for (const auto& [where, reported] : std::vector<Case>{
             {at(50, 24), {Gesture::chip}},
             {at(20, 24), {}},  // released on the button
             {at(50, 9), {}},   // released under the chip
         }) {
        gestures.clear();
        presses.clear();
        press(at(50, 24));
        drag(where);
        wait(1s);
        release(where);
        EXPECT_EQ(gestures, reported) << where.x() << "," << where.y();
        EXPECT_TRUE(std::find(presses.begin(), presses.end(), true) == presses.end())
            << "a chip press never shows press feedback";
    }
}

TEST_F(ButtonHostFixture, HoverFollowsTheButtonSquareOnly) {
    withChip();
    // The test pointer first enters the window (outside the host's claim) and settles there.
    drag(at(78, 48));
    drag(at(77, 48));
    hovers.clear();
    drag(at(20, 24));
    drag(at(22, 26));
    drag(at(50, 24));  // onto the chip: still the host's, off the button
    drag(at(20, 24));
    drag(at(78, 48));  // out of the claimed area
    EXPECT_EQ(hovers, (std::vector{true, false, true, false}));
    EXPECT_FALSE(host->isHovering());
}

TEST_F(ButtonHostFixture, AccessibleIsAButtonWithItsTextsAndActions) {
    host->accessibilityTitle = "Daxel: fill Email address";
    host->accessibilityHelpText = "Fills this field from your memories.";
    host->accessibilityStateValue = "Ready";
    auto* accessible = QAccessible::queryAccessibleInterface(host);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Daxel: fill Email address");
    EXPECT_EQ(accessible->text(QAccessible::Description), "Fills this field from your memories.");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Ready");
    auto* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), (QStringList{"Press", "ShowMenu", "Options"})) << "no chip, no chip action";

    host->chipAccessibilityLabel = "Undo";
    EXPECT_EQ(actions->actionNames(), (QStringList{"Press", "ShowMenu", "Undo", "Options"}));
    for (const auto& name : actions->actionNames()) actions->doAction(name);
    actions->doAction("Bogus");
    EXPECT_EQ(gestures, (std::vector{Gesture::click, Gesture::options, Gesture::chip, Gesture::options}));
}

TEST_F(ButtonHostFixture, CallbacksAreOptional) {
    host->onGesture = nullptr;
    host->onPressChange = nullptr;
    host->onHoverChange = nullptr;
    press(at(20, 24));
    wait(1s);
    release(at(20, 24));
    press(at(20, 24), Qt::RightButton);
    drag(at(20, 24));
    EXPECT_TRUE(host->performAccessibilityAction("Press"));
}

TEST(FieldAssistPencilHost, ReportsEnteringAndLeaving) {
    test::QtTestApplication app;
    FieldAssistPanel panel;
    panel.resize(60, 60);
    auto* pencil = new FieldAssistPencilHostView(panel.contentItem());
    pencil->setPosition({10, 10});
    pencil->setSize({20, 20});
    std::vector<bool> hovers;
    pencil->onHoverChange = [&](bool h) { hovers.push_back(h); };
    panel.show();
    // The test pointer first enters the window beside the pencil and settles there.
    QTest::mouseMove(&panel, {50, 50});
    QTest::mouseMove(&panel, {51, 50});
    hovers.clear();
    QTest::mouseMove(&panel, {20, 20});
    QTest::mouseMove(&panel, {22, 22});
    QTest::mouseMove(&panel, {50, 50});
    EXPECT_EQ(hovers, (std::vector{true, false}));
    pencil->onHoverChange = nullptr;
    QTest::mouseMove(&panel, {20, 20});
}

TEST(FieldAssistPanels, NeverTakeFocusAndThePopoverFollowsAllowsKey) {
    test::QtTestApplication app;
    FieldAssistPanel panel;
    EXPECT_EQ(panel.size(), QSize(28, 28));
    EXPECT_FALSE(panel.canBecomeKey());
    for (const auto flag : {Qt::WindowDoesNotAcceptFocus, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                            Qt::X11BypassWindowManagerHint, Qt::Tool})
        EXPECT_TRUE(panel.flags().testFlag(flag)) << flag;
    EXPECT_EQ(panel.color(), QColor(Qt::transparent));

    panel.resize(80, 50);
    EXPECT_TRUE(panel.inputRegion().isEmpty());
    panel.setHitArea(QRectF(10, 12, 22, 22), std::nullopt);
    EXPECT_EQ(panel.inputRegion(), QRegion(9, 15, 24, 24)) << "grown by a point, y turned down";
    panel.setHitArea(QRectF(10.5, 12, 22, 22), QRectF(34, 14, 40, 18));
    EXPECT_EQ(panel.inputRegion(), QRegion(9, 15, 25, 24) + QRegion(34, 18, 40, 18))
        << "a fractional edge widens to whole points; the chip joins";

    FieldAssistPopoverPanel popover;
    EXPECT_EQ(popover.size(), QSize(288, 200));
    EXPECT_FALSE(popover.flags().testFlag(Qt::X11BypassWindowManagerHint));
    for (const bool allows : {false, true, false, true}) {
        popover.setAllowsKey(allows);
        EXPECT_EQ(popover.canBecomeKey(), allows);
        EXPECT_EQ(popover.flags().testFlag(Qt::WindowDoesNotAcceptFocus), !allows);
    }
}

}  // namespace
}  // namespace daxel::ui
