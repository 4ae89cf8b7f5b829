// The panel's window controller on a scripted window, a scripted desktop, the real panel model and
// status model, the manual main actor and virtual time: frames, settling, key status, the key
// table, the key monitor and following screens and activations.
#include "DaxelUI/AppKit/DaxelWindowController.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace daxel;
using namespace daxel::ui;
using namespace std::chrono_literals;

/// A window that records what the controller did to it.
class ScriptedPanelWindow final : public PanelWindow {
public:
    std::vector<ScreenRect> frames;
    std::vector<ScreenRect> hoverRects;
    std::vector<std::string> calls;  ///< "front", "out", "key", "resign"
    bool allows = false;
    bool key = false;
    bool appHasKeyWindow = false;
    std::optional<PanelPoint> pointerAt;
    std::vector<ScreenDescriptor> screenList;

    void setFrame(const ScreenRect& frame) override { frames.push_back(frame); }
    void orderFront() override { calls.push_back("front"); }
    void orderOut() override { calls.push_back("out"); }
    void setAllowsKey(bool a) override { allows = a; }
    bool isKey() const override { return key; }
    void makeKeyAndOrderFront() override {
        calls.push_back("key");
        if (allows) key = true;
    }
    void resignKey() override {
        calls.push_back("resign");
        key = false;
    }
    void setHoverRect(const ScreenRect& rect) override { hoverRects.push_back(rect); }
    std::optional<PanelPoint> pointer() const override { return pointerAt; }
    std::vector<ScreenDescriptor> screens() const override { return screenList; }
    std::optional<ScreenDescriptor> mainScreen() const override {
        if (screenList.empty()) return std::nullopt;
        return screenList.front();
    }
    bool applicationHasKeyWindow() const override { return appHasKeyWindow; }
};

namespace {

ScreenDescriptor screen(uint32_t id, double x, double width = 1920, double height = 1080) {
    const ScreenRect frame{x, 0, width, height};
    return ScreenDescriptor(id, frame, frame, 0, std::nullopt, std::nullopt);
}

/// Frames on a 1920 × 1080 screen at x = 0 without a housing.
constexpr ScreenRect idleFrame{921, 1054, 78, 26};
constexpr ScreenRect resultsFrame{632, 750, 656, 330};
constexpr ScreenRect resultsWindow{604, 714, 712, 366};

/// The router's calls, in order.
class WindowTestRouter final : public DaxelRouting {
public:
    void showSettings(SettingsTab tab) override { calls.push_back("settings:" + std::string(SettingsTabs::rawValue(tab))); }
    void showMemoryExplorer() override { calls.push_back("explorer"); }
    void showOnboarding() override { calls.push_back("onboarding"); }
    void requestAccessibilityAccess() override { calls.push_back("accessibility"); }
    std::vector<std::string> calls;
};

ScreenRect shifted(ScreenRect r, double dx) {
    r.x += dx;
    return r;
}

}  // namespace

struct WindowControllerFixture : ::testing::Test {
    ManualMainActor main;
    VirtualScheduler scheduler;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<AppStatusModel> status = std::make_shared<AppStatusModel>(main, fakes.container());
    std::shared_ptr<KeyReleaseTracker> keys = std::make_shared<KeyReleaseTracker>(main, scheduler, 10s);
    std::shared_ptr<desktop::ScriptedDesktop> desktop =
        std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(760000000));
    std::unique_ptr<DaxelViewModel> model;
    ScriptedPanelWindow* window = nullptr;
    std::unique_ptr<DaxelWindowController> controller;
    std::vector<ScreenDescriptor> initialScreens{screen(1, 0), screen(2, 1920)};
    std::optional<PanelPoint> initialPointer = PanelPoint{400, 500};

    void SetUp() override {
        desktop->addApplication(JSONValue::parse(R"({"pid": 42, "name": "Mail"})"));
        desktop->addApplication(JSONValue::parse(R"({"pid": 77, "name": "Notes"})"));
        desktop->setFrontmost(42);
        model = std::make_unique<DaxelViewModel>(fakes.container(), status, keys, main, scheduler);
    }
    void make() {
        controller.reset();
        controller = std::make_unique<DaxelWindowController>(
            *model, main, scheduler,
            [this](DaxelViewModel&, DaxelLayoutModel&) {
                auto made = std::make_unique<ScriptedPanelWindow>();
                made->screenList = initialScreens;
                made->pointerAt = initialPointer;
                window = made.get();
                return made;
            },
            DaxelWindowController::Environment{desktop, desktop});
    }
    void shown() {
        make();
        controller->show();
        main.drainUntilIdle();
    }
    void advance(MonotonicClock::Duration by) {
        scheduler.advance(by);
        main.drainUntilIdle();
    }
    void open() {
        model->open();
        main.drainUntilIdle();
    }
};

TEST_F(WindowControllerFixture, showPlacesTheIdlePillAtTheTopCentreOfThePointersScreen) {
    struct Case {
        const char* name;
        PanelPoint pointer;
        ScreenRect frame;
        uint32_t screenID;
    };
    for (const Case& c : {Case{"left", {400, 500}, idleFrame, 1}, Case{"right", {2500, 10}, shifted(idleFrame, 1920), 2},
                          Case{"right edge inclusive", {1920 + 1920, 1080}, shifted(idleFrame, 1920), 2}}) {
        SCOPED_TRACE(c.name);
        initialPointer = c.pointer;
        shown();
        ASSERT_FALSE(window->frames.empty());
        EXPECT_EQ(window->frames.back(), c.frame);
        EXPECT_EQ(window->hoverRects.back(), (ScreenRect{0, 0, 78, 26}));
        EXPECT_EQ(controller->screenID(), c.screenID);
        EXPECT_EQ(window->calls, std::vector<std::string>{"front"});
        EXPECT_FALSE(window->allows);
    }
}

TEST_F(WindowControllerFixture, withoutAScreenThePlaceholderMetricsHold) {
    initialScreens.clear();
    shown();
    EXPECT_EQ(*controller->layout().metrics, DaxelWindowController::placeholderMetrics());
    EXPECT_EQ(controller->screenID(), std::nullopt);
    EXPECT_EQ(controller->restingPlacement().has_value(), false);
    // A pointer pick without screens leaves the panel where it is.
    const auto frames = window->frames.size();
    controller->followActiveScreen();
    EXPECT_EQ(window->frames.size(), frames);
}

TEST_F(WindowControllerFixture, idleToActivityMovesNothingAndLeavesKeyStatusAlone) {
    shown();
    const auto frames = window->frames.size();
    model->send(DaxelEvent::backgroundActivity(true));
    EXPECT_EQ(model->presentation(), PillPresentation::idle(true));
    advance(1s);
    EXPECT_EQ(window->frames.size(), frames);
    EXPECT_EQ(window->calls, std::vector<std::string>{"front"});
}

TEST_F(WindowControllerFixture, openingAppliesTheWidenedFrameAtOnceTakesKeyAndAppliesItAgainAfterSettling) {
    shown();
    open();
    ASSERT_TRUE(model->presentation().isExpanded());
    EXPECT_EQ(window->frames.back(), resultsWindow);
    // The pill's part is the settled size at the top centre of the wider window.
    EXPECT_EQ(window->hoverRects.back(), (ScreenRect{28, 0, 656, 330}));
    EXPECT_TRUE(window->allows);
    EXPECT_TRUE(window->key);
    const auto frames = window->frames.size();
    advance(559ms);
    EXPECT_EQ(window->frames.size(), frames);
    advance(1ms);
    ASSERT_EQ(window->frames.size(), frames + 1);
    EXPECT_EQ(window->frames.back(), resultsWindow);
}

TEST_F(WindowControllerFixture, collapsingKeepsTheUnionShrinksLaterAndGivesTheKeyboardBackAtOnce) {
    shown();
    open();
    advance(1s);
    model->dismiss();
    main.drainUntilIdle();
    EXPECT_EQ(window->frames.back(), resultsWindow);
    EXPECT_EQ(window->hoverRects.back(), (ScreenRect{(712 - 78) / 2.0, 0, 78, 26}));
    EXPECT_FALSE(window->allows);
    EXPECT_FALSE(window->key);
    EXPECT_EQ(window->calls.back(), "resign");
    const auto frames = window->frames.size();
    advance(300ms);
    EXPECT_EQ(window->frames.size(), frames);
    advance(260ms);
    ASSERT_EQ(window->frames.size(), frames + 1);
    EXPECT_EQ(window->frames.back(), idleFrame);
    EXPECT_EQ(window->hoverRects.back(), (ScreenRect{0, 0, 78, 26}));
}

TEST_F(WindowControllerFixture, theKeyboardGoesBackToTheApplicationFrontmostAtOpen) {
    struct Case {
        const char* name;
        bool panelHoldsKeyAtClose;
        std::optional<int32_t> expectedFront;
    };
    for (const Case& c : {Case{"panel still key", true, 42}, Case{"focus already elsewhere", false, 77}}) {
        SCOPED_TRACE(c.name);
        desktop->setFrontmost(42);
        shown();
        open();
        desktop->setFrontmost(77);  // another application took the front meanwhile
        if (!c.panelHoldsKeyAtClose) window->key = false;
        model->dismiss();
        main.drainUntilIdle();
        EXPECT_EQ(desktop->frontmostApplication()->processID, c.expectedFront);
    }
}

TEST_F(WindowControllerFixture, twoChangesApartByLessThanTheSettleDelayLeaveOneShrink) {
    shown();
    const auto start = window->frames.size();
    model->pointerEntered();  // grows to the hover size at once
    main.drainUntilIdle();
    ASSERT_EQ(model->presentation(), PillPresentation::hover());
    ASSERT_EQ(window->frames.size(), start + 1);
    const ScreenRect hover = window->frames.back();
    EXPECT_GT(hover.width, idleFrame.width);
    advance(300ms);
    model->pointerExited();  // the union keeps the hover frame
    main.drainUntilIdle();
    ASSERT_EQ(window->frames.size(), start + 2);
    EXPECT_EQ(window->frames.back(), hover);
    advance(300ms);  // 0.6 s after the first change: its shrink was cancelled
    EXPECT_EQ(window->frames.size(), start + 2);
    advance(260ms);
    ASSERT_EQ(window->frames.size(), start + 3);
    EXPECT_EQ(window->frames.back(), idleFrame);
    advance(2s);
    EXPECT_EQ(window->frames.size(), start + 3);
}

TEST_F(WindowControllerFixture, hoverReportsReachTheModel) {
    shown();
    window->onHoverChange(true);
    EXPECT_EQ(model->state()->phase, DaxelPhase::hover);
    window->onHoverChange(false);
    EXPECT_EQ(model->state()->phase, DaxelPhase::idle);
}

TEST_F(WindowControllerFixture, anActivationElsewhereMovesOnlyTheIdlePanel) {
    shown();
    ASSERT_EQ(controller->screenID(), 1u);
    window->pointerAt = PanelPoint{2500, 500};
    open();
    desktop->activate(77);
    main.drainUntilIdle();
    EXPECT_EQ(controller->screenID(), 1u);
    EXPECT_EQ(window->frames.back(), resultsWindow);
    model->dismiss();
    advance(1s);
    desktop->activate(42);
    main.drainUntilIdle();
    EXPECT_EQ(controller->screenID(), 2u);
    EXPECT_EQ(window->frames.back(), shifted(idleFrame, 1920));
}

TEST_F(WindowControllerFixture, screenChangesKeepTheScreenByIdElseTakeThePointersEvenWhileOpen) {
    shown();
    // The panel's screen grows wider: the same screen, new metrics.
    window->screenList = {screen(1, 0, 2560, 1440), screen(2, 2560)};
    window->onScreensChanged();
    main.drainUntilIdle();
    EXPECT_EQ(controller->screenID(), 1u);
    EXPECT_EQ(window->frames.back(), (ScreenRect{1241, 1414, 78, 26}));

    open();
    const auto presentation = model->presentation();
    // Unplugging the panel's screen while open: the screen under the pointer.
    window->pointerAt = PanelPoint{2700, 100};
    window->screenList = {screen(2, 2560)};
    window->onScreensChanged();
    main.drainUntilIdle();
    EXPECT_EQ(controller->screenID(), 2u);
    EXPECT_EQ(window->frames.back(), shifted(resultsWindow, 2560));
    EXPECT_EQ(model->presentation(), presentation);
    // Relocating kept the last presentation: closing still shrinks through the union.
    model->dismiss();
    main.drainUntilIdle();
    EXPECT_EQ(window->frames.back(), shifted(resultsWindow, 2560));
    advance(560ms);
    EXPECT_EQ(window->frames.back(), shifted(idleFrame, 2560));

    // No screen at all: nothing moves.
    const auto frames = window->frames.size();
    window->screenList.clear();
    window->onScreensChanged();
    main.drainUntilIdle();
    EXPECT_EQ(window->frames.size(), frames);
}

TEST_F(WindowControllerFixture, restingPlacementIsTheIdlePillOnThePanelsScreenElseTheMainScreen) {
    initialPointer = PanelPoint{2500, 500};
    shown();
    auto placement = controller->restingPlacement();
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->screen.displayID, 2u);
    EXPECT_EQ(placement->frame, shifted(idleFrame, 1920));
    window->screenList = {screen(1, 0)};  // gone without a change notice yet
    placement = controller->restingPlacement();
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->screen.displayID, 1u);
}

TEST_F(WindowControllerFixture, theKeyTableMapsPanelKeysAndLeavesEditingKeysToAMultiLineView) {
    auto router = std::make_shared<WindowTestRouter>();
    model->router = router;
    shown();
    struct Case {
        const char* name;
        KeyPress press;
        bool multiline;
        bool composing;
        bool handled;
    };
    const KeyModifiers cmd = KeyModifiers::command;
    const Case cases[] = {
        {"Ctrl+, settings", {KeyCode::comma, cmd}, false, false, true},
        {"Ctrl+, settings in multi-line text", {KeyCode::comma, cmd}, true, false, true},
        {"Ctrl+E explorer", {KeyCode::e, cmd}, true, false, true},
        {"Ctrl+Shift+E is no command", {KeyCode::e, {KeyModifiers::command, KeyModifiers::shift}}, false, false, false},
        {"Return in multi-line text reaches the text", {KeyCode::returnKey, {}}, true, false, false},
        {"Up in multi-line text reaches the text", {KeyCode::upArrow, {}}, true, false, false},
        {"an input method composing", {KeyCode::comma, cmd}, false, true, false},
        {"a letter", {0, {}}, false, false, false},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window->keyInterceptor(c.press, c.multiline, c.composing), c.handled);
    }
    EXPECT_EQ(router->calls, (std::vector<std::string>{"settings:privacy", "settings:privacy", "explorer"}));
    // Escape, also from a multi-line text view, collapses the panel.
    EXPECT_TRUE(window->keyInterceptor({KeyCode::escape, {}}, true, false));
    EXPECT_EQ(model->state()->phase, DaxelPhase::idle);
    // Closed, the panel takes no keys.
    EXPECT_FALSE(window->keyInterceptor({KeyCode::comma, cmd}, false, false));
}

TEST_F(WindowControllerFixture, theKeyMonitorRecordsOnlyFreshPanelKeyDownsAndEveryKeyUp) {
    shown();
    struct Case {
        const char* name;
        PanelKeyEvent event;
        bool heldAfter;
    };
    const Case cases[] = {
        {"a key-down in the panel", {7, false, false, true}, true},
        {"its key-up", {7, true, false, true}, false},
        {"an auto-repeat", {8, false, true, true}, false},
        {"a key-down in another window", {9, false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->keyMonitor(c.event);
        main.drainUntilIdle();
        EXPECT_EQ(keys->isHeld(c.event.keyCode), c.heldAfter);
    }
    // A key-up in another window still counts.
    keys->keyDown(11);
    window->keyMonitor({11, true, false, false});
    main.drainUntilIdle();
    EXPECT_FALSE(keys->isHeld(11));
}

TEST_F(WindowControllerFixture, resigningKeyForgetsHeldKeysAndDismissesOnlyAnOpenPanelWithoutKeyWindow) {
    struct Case {
        const char* name;
        bool opened;
        bool appHasKeyWindow;
        DaxelPhase after;
    };
    for (const Case& c : {Case{"open, no key window", true, false, DaxelPhase::idle},
                          Case{"open, another window of ours has the keyboard", true, true, DaxelPhase::open},
                          Case{"hovered", false, false, DaxelPhase::hover}}) {
        SCOPED_TRACE(c.name);
        shown();
        if (c.opened) open();
        else model->pointerEntered();
        window->keyMonitor({5, false, false, true});
        main.drainUntilIdle();
        ASSERT_TRUE(keys->isHeld(5));
        std::optional<bool> waited;
        keys->waitForRelease({5}, [&waited](bool released) { waited = released; });
        window->appHasKeyWindow = c.appHasKeyWindow;
        window->onResignKey();
        main.drainUntilIdle();
        EXPECT_FALSE(keys->isHeld(5));
        EXPECT_EQ(waited, false);
        EXPECT_EQ(model->state()->phase, c.after);
        model->dismiss();
        controller.reset();
        main.drainUntilIdle();
    }
}

TEST_F(WindowControllerFixture, aGoneControllerIgnoresItsTimersAndReports) {
    shown();
    model->pointerEntered();
    model->pointerExited();
    main.drainUntilIdle();
    controller.reset();
    advance(1s);  // the pending shrink does nothing
    model->pointerEntered();
    main.drainUntilIdle();
    EXPECT_EQ(model->state()->phase, DaxelPhase::hover);
}

TEST(PanelHover, followsTheRectangleOnMovesLeavesAndRectChanges) {
    std::vector<bool> told;
    PanelHover hover([&told](bool h) { told.push_back(h); });
    hover.setRect({28, 0, 78, 26}, std::nullopt);
    struct Step {
        const char* name;
        std::function<void()> act;
        bool hovering;
    };
    const Step steps[] = {
        {"move outside, left of the pill", [&] { hover.pointerAt(27.9, 5); }, false},
        {"enter at the left edge", [&] { hover.pointerAt(28, 0); }, true},
        {"move inside", [&] { hover.pointerAt(60, 20); }, true},
        {"move below the pill", [&] { hover.pointerAt(60, 26); }, false},
        {"back in", [&] { hover.pointerAt(105.9, 25.9); }, true},
        {"leave the window", [&] { hover.pointerLeft(); }, false},
        {"the pill grows under a still pointer", [&] { hover.setRect({0, 0, 200, 60}, PanelPoint{150, 40}); }, true},
        {"the same rectangle again reads nothing", [&] { hover.setRect({0, 0, 200, 60}, PanelPoint{500, 500}); }, true},
        {"it shrinks away from the pointer", [&] { hover.setRect({60, 0, 78, 26}, PanelPoint{150, 40}); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(hover.isHovering(), s.hovering);
    }
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true, false}));
}
