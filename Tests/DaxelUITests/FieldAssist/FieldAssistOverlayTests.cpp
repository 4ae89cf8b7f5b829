// The overlay's rules on a scripted panel host, with the real coordinator, virtual time and a
// manual main actor: where the panel goes, when the button appears afresh, the chip's room while
// it leaves, the delayed order-out, accessibility texts, gestures, workspace changes and
// announcements.
#include "DaxelUI/FieldAssist/AppKit/FieldAssistOverlay.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelPlatform/Sounds/SystemSounds.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"
#include "DaxelUITests/QtTestApplication.hpp"

#include <gtest/gtest.h>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;
using namespace std::chrono_literals;
using In = FieldAssistInput;
using Gesture = FieldAssistOverlay::Gesture;

class ScriptedPanelHost final : public FieldAssistPanelHost {
public:
    std::vector<FieldAssistScreen> screenList{{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}, 1}};
    bool reduce = false;
    int made = 0, fronts = 0, outs = 0, frameSets = 0;
    bool visible = false;
    GlobalRect frame{};
    GlobalRect hitButton{};
    std::optional<GlobalRect> hitChip;
    FieldAssistButtonAccessibility texts;
    std::weak_ptr<FieldAssistOverlay> overlay;

    std::vector<FieldAssistScreen> screens() override { return screenList; }
    double primaryScreenHeight() override { return screenList.empty() ? 0 : screenList.front().frame.height; }
    bool reduceMotion() override { return reduce; }
    void makeButtonPanel(FieldAssistOverlayModel&, std::weak_ptr<FieldAssistOverlay> o) override {
        ++made;
        overlay = std::move(o);
    }
    bool isButtonPanelVisible() override { return visible; }
    GlobalRect buttonPanelFrame() override { return frame; }
    void setButtonPanelFrame(const GlobalRect& f) override {
        frame = f;
        ++frameSets;
    }
    void setButtonHitArea(const GlobalRect& button, const std::optional<GlobalRect>& chip) override {
        hitButton = button;
        hitChip = chip;
    }
    void setButtonAccessibility(const FieldAssistButtonAccessibility& t) override { texts = t; }
    void orderButtonPanelFront() override {
        ++fronts;
        visible = true;
    }
    void orderButtonPanelOut() override {
        ++outs;
        visible = false;
    }

    // Pencil
    int pencilsMade = 0;
    bool pencilVisible = false;
    GlobalRect pencilFrame{};
    void makePencilPanel(std::weak_ptr<FieldAssistOverlay>) override { ++pencilsMade; }
    bool isPencilPanelVisible() override { return pencilVisible; }
    GlobalRect pencilPanelFrame() override { return pencilFrame; }
    void setPencilPanelFrame(const GlobalRect& f) override { pencilFrame = f; }
    void orderPencilPanelFront() override { pencilVisible = true; }
    void orderPencilPanelOut() override { pencilVisible = false; }

    // Popover: what it shows, where, whether it is key, and each fade.
    int popoversMade = 0;
    bool popoverVisible = false, popoverKey = false, allowsKey = false;
    double fittingHeight = 150;
    GlobalRect popoverFrame{};
    std::vector<FieldAssistPopoverMode> contents;
    std::vector<std::chrono::milliseconds> fades;
    int resigns = 0;
    void makePopoverPanel(std::shared_ptr<FieldAssistCoordinator>) override { ++popoversMade; }
    bool isPopoverPanelVisible() override { return popoverVisible; }
    void setPopoverContent(const FieldAssistPopoverMode& mode, Date) override { contents.push_back(mode); }
    double popoverFittingHeight() override { return fittingHeight; }
    GlobalRect popoverPanelFrame() override { return popoverFrame; }
    void setPopoverPanelFrame(const GlobalRect& f) override { popoverFrame = f; }
    bool isPopoverKey() override { return popoverKey; }
    void resignPopoverKey() override {
        popoverKey = false;
        ++resigns;
    }
    void setPopoverAllowsKey(bool allows) override { allowsKey = allows; }
    void makePopoverKeyAndOrderFront() override {
        popoverVisible = true;
        popoverKey = allowsKey;
    }
    void fadePopoverIn(std::chrono::milliseconds duration) override {
        popoverVisible = true;
        fades.push_back(duration);
    }
    void orderPopoverPanelOut() override {
        popoverVisible = false;
        popoverKey = false;
    }
};

class FieldAssistOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto store = std::make_shared<JSONSettingsStore>(folder / "settings.json");
        coordinator = std::make_shared<FieldAssistCoordinator>(actor, scheduler, focus, fills, store, clock);
        overlay = std::make_shared<FieldAssistOverlay>(actor, scheduler, coordinator, host, desktop, announcer, sounds);
        coordinator->setSurface(overlay);
    }
    void TearDown() override {
        overlay->stop();
        fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
        actor.drainUntilIdle();
        overlay.reset();
        coordinator.reset();
        actor.drainUntilIdle();
    }
    void focusOn(const FieldDescriptor& field) {
        coordinator->send(In::focus(FieldFocusEvent{FieldFocusEvent::Focused{field}}));
    }
    void wait(MonotonicClock::Duration d) {
        scheduler.advance(d);
        actor.drain();
    }
    /// What the model's isShown went through.
    std::vector<bool> shownHistory() {
        return shown;
    }
    void watchShown() {
        QObject::connect(&overlay->model(), &FieldAssistOverlayModel::isShownChanged, &overlay->model(),
                         [this] { shown.push_back(overlay->model().isShown()); });
    }

    daxel::test::QtTestApplication app;  // fonts measure chips until the end of TearDown
    daxel::testing::TempFolder folder;
    ManualMainActor actor;
    VirtualScheduler scheduler;
    std::shared_ptr<FedFocusSource> focus = std::make_shared<FedFocusSource>();
    std::shared_ptr<BlockingFillService> fills = std::make_shared<BlockingFillService>();
    std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>();
    std::shared_ptr<ScriptedPanelHost> host = std::make_shared<ScriptedPanelHost>();
    std::shared_ptr<desktop::ScriptedDesktop> desktop = std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(0));
    std::shared_ptr<desktop::RecordingAnnouncer> announcer = std::make_shared<desktop::RecordingAnnouncer>();
    platform::RecordingSounds sounds;
    std::shared_ptr<FieldAssistCoordinator> coordinator;
    std::shared_ptr<FieldAssistOverlay> overlay;
    std::vector<bool> shown;
};

TEST_F(FieldAssistOverlayTest, AFocusedFieldGetsThePlacedPanelAndTheButtonAppearsOnTheNextTurn) {
    watchShown();
    const auto field = textField();
    focusOn(field);
    const auto expected = FieldAssistPlacement::layout(field.frame, 0, host->screenList, 1080);
    ASSERT_TRUE(expected);
    EXPECT_EQ(host->made, 1);
    EXPECT_EQ(host->frame, expected->panel);
    EXPECT_EQ(host->fronts, 1);
    EXPECT_EQ(host->hitButton, expected->button.offsetBy(-expected->panel.x, -expected->panel.y));
    EXPECT_FALSE(host->hitChip);
    EXPECT_FALSE(overlay->model().isShown());
    actor.drain();
    EXPECT_TRUE(overlay->model().isShown());
    EXPECT_TRUE(overlay->model().animatesShown());
    // The panel is 24 points left of the field, the button square 18 wide inside a margin of 2.
    EXPECT_DOUBLE_EQ(host->frame.x, 300 - 4 - 18 - 2);
    EXPECT_DOUBLE_EQ(host->frame.width, 22);
    EXPECT_EQ(host->texts.title, coordinator->presentation()->accessibilityLabel);
    // What a screen reader says and the tooltip shows name the click of this desktop.
    EXPECT_EQ(host->texts.help, "Fills this field from your memory. Alt-click for options.");
    EXPECT_EQ(host->texts.toolTip, host->texts.help);
}

TEST_F(FieldAssistOverlayTest, TheSameElementKeepsItsButtonAndAnotherReplaysTheAppear) {
    const auto field = textField();
    focusOn(field);
    actor.drain();
    watchShown();
    // Moved by two points: the same element, only moved.
    coordinator->send(In::focus(FieldFocusEvent{FieldFocusEvent::Moved{field.id, ScreenRect{302, 200, 240, 30}}}));
    actor.drain();
    EXPECT_EQ(host->fronts, 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_DOUBLE_EQ(host->frame.x, 302 - 24);
    focusOn(otherField());
    EXPECT_EQ(host->fronts, 2);
    actor.drain();
    EXPECT_EQ(shown, (std::vector{false, true}));
}

TEST_F(FieldAssistOverlayTest, AHideOrdersThePanelOutAfterItsFadeUnlessAShowComesFirst) {
    focusOn(textField());
    actor.drain();
    coordinator->send(In::suspend());
    EXPECT_FALSE(overlay->model().isShown());
    EXPECT_TRUE(host->visible);
    wait(159ms);
    EXPECT_TRUE(host->visible);
    wait(1ms);
    EXPECT_FALSE(host->visible);
    EXPECT_EQ(host->outs, 1);
    // Hidden and shown again within the fade: the panel stays.
    focusOn(otherField());
    actor.drain();
    coordinator->send(In::suspend());
    wait(100ms);
    focusOn(textField());
    actor.drain();
    wait(200ms);
    EXPECT_TRUE(host->visible);
    EXPECT_TRUE(overlay->model().isShown());
    EXPECT_EQ(host->outs, 1);
}

TEST_F(FieldAssistOverlayTest, ALeavingChipKeepsItsRoomFor260MillisecondsUnlessAnotherChipComes) {
    focusOn(textField());
    actor.drain();
    auto withChip = *coordinator->presentation();
    withChip.chip = FieldAssistChip{"Undo", "arrow.uturn.backward", FieldAssistChipAction::undo(), "Undo the fill"};
    overlay->render(*coordinator->state(), withChip);
    const double width = FieldAssistOverlay::chipWidth(*withChip.chip);
    EXPECT_DOUBLE_EQ(overlay->model().chipWidth(), width);
    EXPECT_TRUE(overlay->model().displayedChip());
    EXPECT_TRUE(host->hitChip);
    EXPECT_EQ(host->texts.chipLabel, std::nullopt);  // an undo chip has no custom action of its own
    EXPECT_EQ(host->texts.toolTip, "Undo the fill");
    const double wide = host->frame.width;
    overlay->relayout();  // the coordinator's presentation: no chip
    EXPECT_FALSE(overlay->model().displayedChip());
    EXPECT_DOUBLE_EQ(overlay->model().chipWidth(), width);
    EXPECT_DOUBLE_EQ(host->frame.width, wide);
    wait(259ms);
    EXPECT_DOUBLE_EQ(host->frame.width, wide);
    wait(1ms);
    EXPECT_DOUBLE_EQ(overlay->model().chipWidth(), 0);
    EXPECT_DOUBLE_EQ(host->frame.width, 22);
    EXPECT_FALSE(host->hitChip);
    // A new chip within the wait keeps the room.
    overlay->render(*coordinator->state(), withChip);
    overlay->relayout();
    wait(100ms);
    overlay->render(*coordinator->state(), withChip);
    wait(300ms);
    EXPECT_DOUBLE_EQ(overlay->model().chipWidth(), width);
    EXPECT_DOUBLE_EQ(host->frame.width, wide);
}

TEST_F(FieldAssistOverlayTest, AChipThatOpensThePopoverIsAnAccessibleAction) {
    focusOn(textField());
    auto p = *coordinator->presentation();
    p.chip = FieldAssistChip{"No memory", std::nullopt, FieldAssistChipAction::openPopover(FieldAssistPopoverMode::why()),
                             "Why there is no memory"};
    overlay->render(*coordinator->state(), p);
    EXPECT_EQ(host->texts.chipLabel, "Why there is no memory");
    EXPECT_EQ(host->texts.toolTip, "Why there is no memory");
}

TEST_F(FieldAssistOverlayTest, GesturesBecomeCoordinatorInputs) {
    focusOn(textField());
    actor.drain();
    overlay->handle(Gesture::options);
    ASSERT_TRUE(coordinator->state()->popover);
    EXPECT_TRUE(coordinator->state()->popover->is<FieldAssistPopoverMode::Options>());
    overlay->handle(Gesture::options);
    EXPECT_FALSE(coordinator->state()->popover);
    overlay->handle(Gesture::options);
    overlay->handle(Gesture::click);  // closes the popover, then activates
    EXPECT_FALSE(coordinator->state()->popover);
    ASSERT_TRUE(coordinator->state()->pendingIntent);
    EXPECT_EQ(coordinator->state()->pendingIntent->gesture, FieldAssistGesture::click);
    overlay->hoverChanged(true);
    overlay->pressChanged(true);
    EXPECT_TRUE(overlay->model().isHovered());
    EXPECT_TRUE(overlay->model().isPressed());
}

TEST_F(FieldAssistOverlayTest, ASpaceChangeAlwaysSuspendsAndOnlyAnotherApplicationsActivationDoes) {
    overlay->start();
    overlay->start();
    desktop->addApplication(JSONValue::parse(R"({"pid": 42, "name": "Mail"})"));
    desktop->addApplication(JSONValue::parse(R"({"pid": 77, "name": "Notes"})"));
    focusOn(textField());  // the field belongs to process 42
    actor.drain();
    desktop->activate(42);
    actor.drain();
    EXPECT_FALSE(coordinator->state()->isSuspended);
    desktop->activate(77);
    actor.drain();
    EXPECT_TRUE(coordinator->state()->isSuspended);
    focusOn(otherField());
    actor.drain();
    EXPECT_FALSE(coordinator->state()->isSuspended);
    desktop->changeSpace();
    actor.drain();
    EXPECT_TRUE(coordinator->state()->isSuspended);
    // Stopped, nothing is followed any more.
    overlay->stop();
    focusOn(textField());
    actor.drain();
    desktop->changeSpace();
    actor.drain();
    EXPECT_FALSE(coordinator->state()->isSuspended);
}

TEST_F(FieldAssistOverlayTest, AScreenChangeLaysTheButtonOutAgain) {
    overlay->start();
    focusOn(textField());
    actor.drain();
    // The visible frame now starts right of the field's left neighbour space: the button goes
    // after the field (240 points wide), 4 points from it.
    host->screenList = {{{0, 0, 1920, 1080}, {290, 0, 1630, 1050}, 1}};
    desktop->setScreens({});
    actor.drain();
    EXPECT_DOUBLE_EQ(host->frame.x, 300 + 240 + 4 - 2);
}

TEST_F(FieldAssistOverlayTest, AnnouncementsAreAssertiveAndAnEmptyTextSaysNothing) {
    overlay->announce("");
    overlay->announce("Filling Email address.");
    EXPECT_EQ(announcer->announcements(),
              (std::vector<desktop::RecordingAnnouncer::Announcement>{{"Filling Email address.", 90}}));
}

TEST_F(FieldAssistOverlayTest, TheWorkingSoundRunsWhileAFillWorksAndSoundsAreOn) {
    focusOn(textField());
    auto state = *coordinator->state();
    state.phase = FieldAssistPhase::working(std::nullopt);
    overlay->render(state, *coordinator->presentation());
    EXPECT_TRUE(overlay->sound().isRunning());
    state.settings.playsSounds = false;
    overlay->render(state, *coordinator->presentation());
    EXPECT_FALSE(overlay->sound().isRunning());
    state.settings.playsSounds = true;
    overlay->render(state, *coordinator->presentation());
    overlay->render(*coordinator->state(), *coordinator->presentation());
    EXPECT_FALSE(overlay->sound().isRunning());
}

TEST_F(FieldAssistOverlayTest, AFieldOffEveryScreenOrWithoutAFrameHidesTheButton) {
    focusOn(textField());
    actor.drain();
    focusOn(textField("far", ScreenRect{5000, 5000, 240, 30}));
    EXPECT_FALSE(overlay->model().isShown());
    EXPECT_FALSE(overlay->currentLayout());
    focusOn(textField("low", ScreenRect{300, 200, 240, 7}));
    EXPECT_FALSE(overlay->currentLayout());
}

// The pencil, the popover and the event monitors.

TEST_F(FieldAssistOverlayTest, ThePencilShowsWhileTheButtonOrThePencilIsHoveredAndGoes280MillisecondsAfterLeavingBoth) {
    focusOn(textField());
    actor.drain();
    EXPECT_FALSE(host->pencilVisible);
    overlay->hoverChanged(true);
    ASSERT_TRUE(host->pencilVisible);
    const auto button = overlay->currentLayout()->button;
    EXPECT_EQ(host->pencilFrame, (GlobalRect{button.midX() - 9, button.maxY() + 3, 18, 18}));
    // From the button onto the pencil within the delay: it stays.
    overlay->hoverChanged(false);
    wait(200ms);
    overlay->pencilHoverChanged(true);
    wait(500ms);
    EXPECT_TRUE(host->pencilVisible);
    overlay->pencilHoverChanged(false);
    wait(279ms);
    EXPECT_TRUE(host->pencilVisible);
    wait(1ms);
    EXPECT_FALSE(host->pencilVisible);
    EXPECT_EQ(host->pencilsMade, 1);
}

TEST_F(FieldAssistOverlayTest, TheInstructionPopoverKeepsThePencilAndAFillHidesItAtOnce) {
    focusOn(textField());
    actor.drain();
    overlay->hoverChanged(true);
    overlay->pencilActivated();
    ASSERT_TRUE(coordinator->state()->popover);
    EXPECT_TRUE(coordinator->state()->popover->is<FieldAssistPopoverMode::Instruction>());
    overlay->hoverChanged(false);
    wait(1s);
    EXPECT_TRUE(host->pencilVisible);
    // The pencil toggles the instruction popover.
    overlay->pencilActivated();
    EXPECT_FALSE(coordinator->state()->popover);
    overlay->hoverChanged(true);
    auto state = *coordinator->state();
    state.phase = FieldAssistPhase::working(std::nullopt);
    overlay->render(state, *coordinator->presentation());
    EXPECT_FALSE(host->pencilVisible);
}

TEST_F(FieldAssistOverlayTest, APopoverGoesBelowTheButtonElseAboveElseOnTheBottomInsideTheVisibleFrame) {
    struct Case {
        const char* name;
        ScreenRect field;
        double height;
        GlobalRect visible;
        double expectedY;  // with B the button's rectangle: -1 below, -2 above, otherwise the value
        double expectedRight;
    };
    // The primary screen is 1080 high: a field at Accessibility y sits at global 1080 - y - height.
    const std::vector<Case> cases{
        {"room below", {300, 200, 240, 30}, 150, {0, 0, 1920, 1050}, -1, -1},
        {"100 above the bottom", {300, 950, 240, 30}, 150, {0, 0, 1920, 1050}, -2, -1},
        {"neither side fits", {300, 500, 240, 30}, 560, {0, 0, 1920, 1050}, 0, -1},
        {"near the right edge", {1800, 200, 100, 30}, 150, {0, 0, 1920, 1050}, -1, 1920},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->screenList = {{{0, 0, 1920, 1080}, c.visible, 1}};
        host->fittingHeight = c.height;
        focusOn(textField(c.name, c.field));
        coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
        actor.drain();
        ASSERT_TRUE(overlay->currentLayout());
        const auto b = overlay->currentLayout()->button;
        const auto& f = host->popoverFrame;
        EXPECT_DOUBLE_EQ(f.width, 288);
        EXPECT_DOUBLE_EQ(f.height, c.height);
        if (c.expectedY == -1) { EXPECT_DOUBLE_EQ(f.y, b.minY() - 6 - c.height); }
        else if (c.expectedY == -2) { EXPECT_DOUBLE_EQ(f.y, b.maxY() + 6); }
        else { EXPECT_DOUBLE_EQ(f.y, c.expectedY); }
        if (c.expectedRight == -1) { EXPECT_DOUBLE_EQ(f.x, b.minX()); }
        else { EXPECT_DOUBLE_EQ(f.maxX(), c.expectedRight); }
        coordinator->send(In::closePopover());
    }
}

TEST_F(FieldAssistOverlayTest, ANewModeMakesANewFadedViewTheSameModeDoesNotAndTheInstructionModeIsKey) {
    focusOn(textField());
    actor.drain();
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    EXPECT_EQ(host->popoversMade, 1);
    EXPECT_TRUE(host->popoverVisible);
    EXPECT_EQ(host->fades, (std::vector<std::chrono::milliseconds>{140ms}));
    const auto made = host->contents.size();
    overlay->relayout();
    EXPECT_EQ(host->contents.size(), made);
    EXPECT_EQ(host->fades.size(), 1u);
    // The reducer keeps a why popover only with a last result; render that state directly.
    auto state = *coordinator->state();
    state.popover = FieldAssistPopoverMode::why();
    host->reduce = true;
    overlay->render(state, *coordinator->presentation());
    EXPECT_TRUE(host->contents.back().is<FieldAssistPopoverMode::Why>());
    EXPECT_EQ(host->fades, (std::vector<std::chrono::milliseconds>{140ms, 100ms}));
    // The instruction editor takes the keyboard on every render, without a fade.
    coordinator->send(In::openPopover(FieldAssistPopoverMode::instruction()));
    EXPECT_TRUE(host->allowsKey);
    EXPECT_TRUE(host->popoverKey);
    host->popoverKey = false;
    overlay->relayout();
    EXPECT_TRUE(host->popoverKey);
    EXPECT_EQ(host->fades.size(), 2u);
    state = *coordinator->state();
    state.popover = FieldAssistPopoverMode::preview();
    overlay->render(state, *coordinator->presentation());
    EXPECT_FALSE(host->popoverKey);
    EXPECT_FALSE(host->allowsKey);
    EXPECT_EQ(host->resigns, 1);
    EXPECT_EQ(host->fades.size(), 3u);
    // Closed: off screen, and the next opening is a new view again.
    coordinator->send(In::closePopover());
    EXPECT_FALSE(host->popoverVisible);
    EXPECT_FALSE(overlay->shownPopover());
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    EXPECT_EQ(host->fades.size(), 4u);
    EXPECT_EQ(host->popoversMade, 1);
}

TEST_F(FieldAssistOverlayTest, AHiddenButtonTakesThePopoverAlong) {
    focusOn(textField());
    actor.drain();
    coordinator->send(In::openPopover(FieldAssistPopoverMode::instruction()));
    ASSERT_TRUE(host->popoverKey);
    focusOn(textField("off", ScreenRect{5000, 5000, 240, 30}));
    EXPECT_FALSE(host->popoverVisible);
    EXPECT_FALSE(host->popoverKey);
    EXPECT_FALSE(host->allowsKey);
}

TEST_F(FieldAssistOverlayTest, MonitorsWatchClicksAndEscapeWhileAPopoverIsOpenAndEscapeWhileAFillRuns) {
    focusOn(textField());
    actor.drain();
    EXPECT_EQ(desktop->liveMouseDownMonitors(), 0u);
    EXPECT_EQ(desktop->liveKeyDownMonitors(), 0u);
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    EXPECT_EQ(desktop->liveMouseDownMonitors(), 1u);
    EXPECT_EQ(desktop->liveKeyDownMonitors(), 1u);
    overlay->relayout();
    EXPECT_EQ(desktop->liveMouseDownMonitors(), 1u);
    desktop->keyDown(0);  // "a": ignored
    actor.drain();
    EXPECT_TRUE(coordinator->state()->popover);
    desktop->mouseDown(desktop::MouseButton::right);
    actor.drain();
    EXPECT_FALSE(coordinator->state()->popover);
    EXPECT_EQ(desktop->liveMouseDownMonitors(), 0u);
    EXPECT_EQ(desktop->liveKeyDownMonitors(), 0u);
    // Escape in the options popover cancels (and so closes it).
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    desktop->keyDown(FieldAssistOverlay::escapeKeyCode);
    actor.drain();
    EXPECT_FALSE(coordinator->state()->popover);
    // While working, only Escape is watched.
    auto state = *coordinator->state();
    state.phase = FieldAssistPhase::working(std::nullopt);
    overlay->render(state, *coordinator->presentation());
    EXPECT_EQ(desktop->liveMouseDownMonitors(), 0u);
    EXPECT_EQ(desktop->liveKeyDownMonitors(), 1u);
    EXPECT_TRUE(overlay->hasEscapeMonitor());
    overlay->relayout();  // idle again
    EXPECT_EQ(desktop->liveKeyDownMonitors(), 0u);
    overlay->render(state, *coordinator->presentation());
    overlay->stop();
    EXPECT_EQ(desktop->liveKeyDownMonitors(), 0u);
    EXPECT_FALSE(overlay->hasEscapeMonitor());
}

}  // namespace
}  // namespace daxel::ui
