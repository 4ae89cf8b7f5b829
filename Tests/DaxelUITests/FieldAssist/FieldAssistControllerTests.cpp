// The Rader Ivadev controller on scripted hot keys, a scripted desktop and pasteboard and a
// scripted panel host: it is made only with a field source and a fill service, takes the fill
// shortcut exclusively, says once that a taken chord cannot fill, fills on a press, copies as
// plain text and stops in the reverse order of starting.
#include "DaxelUI/FieldAssist/FieldAssistController.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelPlatform/Desktop/ScriptedDesktop.hpp"
#include "DaxelPlatform/Desktop/ScriptedPasteboard.hpp"
#include "DaxelPlatform/HotKeys/ScriptedHotKeySystem.hpp"
#include "DaxelPlatform/Sounds/SystemSounds.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"
#include "DaxelUITests/QtTestApplication.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;
using namespace std::chrono_literals;

class NullPanels final : public FieldAssistPanelHost {
public:
    std::vector<FieldAssistScreen> screens() override { return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1}}; }
    double primaryScreenHeight() override { return 1080; }
    bool reduceMotion() override { return false; }
    void makeButtonPanel(FieldAssistOverlayModel&, std::weak_ptr<FieldAssistOverlay>) override {}
    bool isButtonPanelVisible() override { return visible; }
    GlobalRect buttonPanelFrame() override { return {}; }
    void setButtonPanelFrame(const GlobalRect&) override {}
    void setButtonHitArea(const GlobalRect&, const std::optional<GlobalRect>&) override {}
    void setButtonAccessibility(const FieldAssistButtonAccessibility&) override {}
    void orderButtonPanelFront() override { visible = true; }
    void orderButtonPanelOut() override {
        visible = false;
        ++outs;
    }
    void orderPencilPanelOut() override {}
    void orderPopoverPanelOut() override {}
    bool visible = false;
    int outs = 0;
};

constexpr KeyboardShortcut altShiftSpace{49, 0xA00};

class FieldAssistControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = fakes.settings->current();
        s.shortcuts.fillFocusedField = altShiftSpace;
        s.shortcuts.fillFocusedFieldEnabled = true;
        fakes.settings->replace(s);
        services.fieldFocus = focus;
        services.fieldFill = fills;
        services.clock = std::make_shared<SystemWallClock>();
    }
    void TearDown() override {
        if (controller) controller->stop();
        fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
        actor.drainUntilIdle();
        controller.reset();
        actor.drainUntilIdle();
    }
    FieldAssistPlatform platform() {
        return FieldAssistPlatform{actor, scheduler, hotKeys, desktop, pasteboard, sounds, announcer, panels};
    }
    void make() {
        controller = FieldAssistController::make(services, [this](const WindowRequest& r) { requests.push_back(r); },
                                                 platform());
        ASSERT_TRUE(controller);
        controller->onShortcutNotice = [this](const std::string& text) { notices.push_back(text); };
    }
    void startAndWait() {
        bool started = false;
        controller->start([&] { started = true; });
        waitFor([&] { return started; });
    }
    void waitFor(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < limit) {
            actor.drain();
            std::this_thread::yield();
        }
        ASSERT_TRUE(done());
    }
    void changeShortcuts(const std::function<void(ShortcutSettings&)>& change) {
        auto s = fakes.settings->current();
        change(s.shortcuts);
        fakes.settings->replace(s);
    }

    daxel::test::QtTestApplication app;
    ManualMainActor actor;
    VirtualScheduler scheduler;
    daxel::testing::StatusServices fakes;
    DaxelServices services = fakes.container();
    std::shared_ptr<FedFocusSource> focus = std::make_shared<FedFocusSource>();
    std::shared_ptr<BlockingFillService> fills = std::make_shared<BlockingFillService>();
    ScriptedHotKeySystem hotKeys;
    std::shared_ptr<desktop::ScriptedDesktop> desktop = std::make_shared<desktop::ScriptedDesktop>(scheduler, Date(0));
    std::shared_ptr<desktop::ScriptedPasteboard> pasteboard = std::make_shared<desktop::ScriptedPasteboard>();
    platform::RecordingSounds sounds;
    std::shared_ptr<desktop::RecordingAnnouncer> announcer = std::make_shared<desktop::RecordingAnnouncer>();
    std::shared_ptr<NullPanels> panels = std::make_shared<NullPanels>();
    std::shared_ptr<FieldAssistController> controller;
    std::vector<WindowRequest> requests;
    std::vector<std::string> notices;
};

TEST_F(FieldAssistControllerTest, NothingIsMadeWithoutAFieldSourceOrAFillService) {
    auto withoutFocus = services;
    withoutFocus.fieldFocus = nullptr;
    EXPECT_FALSE(FieldAssistController::make(withoutFocus, {}, platform()));
    auto withoutFill = services;
    withoutFill.fieldFill = nullptr;
    EXPECT_FALSE(FieldAssistController::make(withoutFill, {}, platform()));
}

TEST_F(FieldAssistControllerTest, StartTakesTheFillShortcutAndAPressFillsTheFocusedField) {
    make();
    startAndWait();
    EXPECT_TRUE(controller->overlay()->isStarted());
    EXPECT_TRUE(controller->coordinator()->isStarted());
    EXPECT_EQ(hotKeys.grabs(), (std::vector<ScriptedHotKeySystem::Grab>{
                                   {49, 0xA00, HotKeyID{fourCharCode("ZQFA"), 1}}}));
    controller->coordinator()->send(FieldAssistInput::focus(FieldFocusEvent{FieldFocusEvent::Focused{textField()}}));
    EXPECT_TRUE(hotKeys.press(49, 0xA00));
    ASSERT_TRUE(controller->coordinator()->state()->pendingIntent);
    EXPECT_EQ(controller->coordinator()->state()->pendingIntent->gesture, FieldAssistGesture::keyboard);
    EXPECT_TRUE(notices.empty());
}

TEST_F(FieldAssistControllerTest, ATakenChordGivesOneNoticeAndIsNotRetriedUntilItChanges) {
    hotKeys.takeByOtherApp(49, 0xA00);
    make();
    startAndWait();
    EXPECT_TRUE(hotKeys.grabs().empty());
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "Alt+Shift+Space is reserved by another app, so it doesn't fill fields. Choose a different "
                           "shortcut in Settings › Rader Ivadev."}));
    // Another settings change with the same chord tries nothing.
    auto s = fakes.settings->current();
    s.capture.isEnabled = !s.capture.isEnabled;
    fakes.settings->replace(s);
    for (int i = 0; i < 20; ++i) {
        actor.drain();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(notices.size(), 1u);
    // Switched off: nothing is said; switched on again once the chord is free: it is taken.
    changeShortcuts([](ShortcutSettings& sh) { sh.fillFocusedFieldEnabled = false; });
    hotKeys.releaseByOtherApp(49, 0xA00);
    changeShortcuts([](ShortcutSettings& sh) { sh.fillFocusedFieldEnabled = true; });
    waitFor([&] { return !hotKeys.grabs().empty(); });
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(FieldAssistControllerTest, ADisabledChordSaysNothingAndAStopStartTriesAgain) {
    hotKeys.takeByOtherApp(49, 0xA00);
    changeShortcuts([](ShortcutSettings& sh) { sh.fillFocusedFieldEnabled = false; });
    make();
    startAndWait();
    EXPECT_TRUE(notices.empty());
    changeShortcuts([](ShortcutSettings& sh) { sh.fillFocusedFieldEnabled = true; });
    waitFor([&] { return notices.size() == 1; });
    bool stopped = false;
    controller->stop([&] { stopped = true; });
    waitFor([&] { return stopped; });
    startAndWait();
    EXPECT_EQ(notices.size(), 2u);
}

TEST_F(FieldAssistControllerTest, StopDropsTheShortcutStopsTheCoordinatorThenTheOverlay) {
    make();
    startAndWait();
    bool stopped = false;
    controller->stop([&] { stopped = true; });
    EXPECT_TRUE(hotKeys.grabs().empty());
    EXPECT_FALSE(hotKeys.press(49, 0xA00));
    waitFor([&] { return stopped; });
    EXPECT_FALSE(controller->coordinator()->isStarted());
    EXPECT_FALSE(controller->overlay()->isStarted());
    EXPECT_FALSE(controller->isStarted());
}

TEST_F(FieldAssistControllerTest, CopyingPutsOnePlainTextItemOnTheClipboard) {
    make();
    controller->coordinator()->copyToClipboard("ada.lovelace@example.org");
    ASSERT_EQ(pasteboard->itemCount(), 1u);
    EXPECT_EQ(pasteboard->data(0, desktop::PasteboardType::plainText), "ada.lovelace@example.org");
    EXPECT_EQ(pasteboard->types(0), (std::vector<std::string>{desktop::PasteboardType::plainText}));
}

}  // namespace
}  // namespace daxel::ui
