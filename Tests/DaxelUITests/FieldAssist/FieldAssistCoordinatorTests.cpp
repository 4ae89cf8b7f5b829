#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"

#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistFixtures.hpp"
#include "DaxelUITests/FieldAssist/FieldAssistServiceDoubles.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace daxel::ui {
namespace {

using namespace fieldassist_test;
using namespace std::chrono_literals;
using In = FieldAssistInput;
using P = FieldAssistPhase;
namespace fs = std::filesystem;

class FieldAssistCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        jsonStore = std::make_shared<JSONSettingsStore>(folder / "settings.json");
        make(jsonStore);
    }

    void TearDown() override {
        if (coordinator) coordinator->stop();
        fills->release(FieldFillOutcome::failed(FieldFillFailure::cancelled()));
        actor.drainUntilIdle();
        coordinator.reset();
        actor.drainUntilIdle();
    }

    void make(std::shared_ptr<SettingsStore> store, FieldAssistSettings initial = {}) {
        coordinator = std::make_shared<FieldAssistCoordinator>(actor, scheduler, focus, fills, std::move(store), clock,
                                                               initial);
        coordinator->setSurface(surface);
    }

    /// Runs what the main actor gets until `done` holds; the answers of service threads arrive
    /// as they come.
    bool drainUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < limit) {
            actor.drain();
            if (done()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    void started() {
        coordinator->start();
        actor.drainUntilIdle();
    }

    void focusOn(const FieldDescriptor& field) {
        focus->emit(FieldFocusEvent::focused(field));
        ASSERT_TRUE(drainUntil([&] { return coordinator->state()->field == field; }));
    }

    const FieldAssistState& state() { return coordinator->state().get(); }
    /// Waits until `count` fills have reached the fill service.
    bool fillsStarted(std::size_t count) {
        return drainUntil([&] { return fills->requests().size() >= count; });
    }
    /// Lets virtual time go on in steps of 50 ms until a fill has reached the fill service (or ten
    /// seconds of real time have passed), for readings that try again until a field comes back.
    void fillStartsWhileTimeGoesOn() {
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (fills->requests().empty() && std::chrono::steady_clock::now() < limit) {
            scheduler.advance(50ms);
            actor.drain();
            std::this_thread::sleep_for(2ms);
        }
    }
    bool announced(const std::string& text) {
        return std::find(surface->announcements.begin(), surface->announcements.end(), text) !=
               surface->announcements.end();
    }

    ManualMainActor actor;
    VirtualScheduler scheduler;
    std::shared_ptr<VirtualWallClock> clock = std::make_shared<VirtualWallClock>(scheduler, Date(5000));
    std::shared_ptr<FedFocusSource> focus = std::make_shared<FedFocusSource>();
    std::shared_ptr<BlockingFillService> fills = std::make_shared<BlockingFillService>();
    std::shared_ptr<RecordingSurface> surface = std::make_shared<RecordingSurface>();
    daxel::testing::TempFolder folder;
    std::shared_ptr<JSONSettingsStore> jsonStore;
    std::shared_ptr<FieldAssistCoordinator> coordinator;
};

TEST_F(FieldAssistCoordinatorTest, RunsAWholeFillFromClickToIdle) {
    fills->stages = {FieldFillPhase::searchingMemory, FieldFillPhase::writing};
    started();
    focusOn(textField());
    focus->answer(textField());
    coordinator->send(In::activate(intentOf()));
    ASSERT_TRUE(fillsStarted(1));
    ASSERT_TRUE(drainUntil([&] { return state().phase == P::working(FieldFillPhase::writing); }));
    EXPECT_TRUE(announced("Filling Email."));
    const auto request = fills->requests().at(0);
    EXPECT_EQ(request.field, textField());
    EXPECT_EQ(request.authorization.issuedAt, Date(5000)) << "stamped with the time of the reading";
    EXPECT_EQ(coordinator->presentation()->accessibilityValue, "Writing");

    const auto receipt = receiptFor(textField());
    fills->release(FieldFillOutcome::filled("ada@example.com", receipt));
    ASSERT_TRUE(drainUntil([&] { return state().phase == P::filled(true); }));
    EXPECT_TRUE(announced("Filled Email. Undo is available."));
    EXPECT_EQ(state().lastFill->receipt, receipt);
    EXPECT_EQ(surface->renders.back().state, state());
    EXPECT_EQ(surface->renders.back().presentation, coordinator->presentation().get());

    scheduler.advance(5999ms);
    actor.drain();
    EXPECT_EQ(state().phase, P::filled(true));
    scheduler.advance(1ms);
    actor.drain();
    EXPECT_EQ(state().phase, P::idle());
    EXPECT_EQ(coordinator->presentation()->chip, std::nullopt);
}

TEST_F(FieldAssistCoordinatorTest, StopDuringAFillTripsItsStopTokenAndDropsTheLateResult) {
    started();
    focusOn(textField());
    focus->answer(textField());
    coordinator->send(In::activate(intentOf()));
    ASSERT_TRUE(fillsStarted(1));
    coordinator->stop();
    ASSERT_TRUE(fills->waitForStopped(1));
    actor.drainUntilIdle();
    EXPECT_EQ(state().field, std::nullopt);
    EXPECT_EQ(state().phase, P::hidden());
    EXPECT_EQ(state().lastResult, std::nullopt) << "the cancelled fill's result arrived too late to count";
    EXPECT_EQ(focus->stops, 1);
    EXPECT_FALSE(coordinator->isStarted());

    // Focus events after the stop go nowhere; a new start follows a new stream.
    focus->emit(FieldFocusEvent::focused(textField()));
    actor.drainUntilIdle();
    started();
    EXPECT_EQ(focus->streamsTaken, 2);
    focusOn(textField());
}

TEST_F(FieldAssistCoordinatorTest, StartIsIdempotentAndReadsTheSettingsOnce) {
    jsonStore->update([](AppSettings& s) { s.fieldAssist.undoChipSeconds = 2.5; });
    coordinator->start();
    coordinator->start();
    actor.drainUntilIdle();
    coordinator->start();
    actor.drainUntilIdle();
    EXPECT_EQ(focus->streamsTaken, 1);
    EXPECT_EQ(focus->starts, 1);
    EXPECT_EQ(state().settings.undoChipSeconds, 2.5);
    // The stream's first value equals what start read: one settingsChanged, one render.
    const auto rendersAfterStart = surface->renders.size();
    EXPECT_EQ(rendersAfterStart, 1u);

    // Another section changes: nothing is sent.
    jsonStore->update([](AppSettings& s) { s.privacy.confirmEachCloudSend = !s.privacy.confirmEachCloudSend; });
    // The Rader Ivadev section changes: it is sent.
    jsonStore->update([](AppSettings& s) { s.fieldAssist.playsSounds = false; });
    ASSERT_TRUE(drainUntil([&] { return !state().settings.playsSounds; }));
    EXPECT_EQ(surface->renders.size(), rendersAfterStart + 1);
}

TEST_F(FieldAssistCoordinatorTest, ANewResetTimerReplacesThePendingOne) {
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    focus->answer(otherField());
    coordinator->send(In::activate(intentOf()));
    actor.drainUntilIdle();
    ASSERT_EQ(state().phase, P::notice(FieldAssistNotice::fieldChanged()));
    scheduler.advance(1s);
    focus->answer(otherField());
    coordinator->send(In::activate(intentOf()));
    actor.drainUntilIdle();
    ASSERT_EQ(state().resetGeneration, 2);

    const auto renders = surface->renders.size();
    scheduler.advance(2s);  // when the first timer would have fired
    actor.drain();
    EXPECT_EQ(surface->renders.size(), renders);
    scheduler.advance(1s);
    actor.drain();
    EXPECT_EQ(surface->renders.size(), renders + 1);
    EXPECT_EQ(state().phase, P::idle());
}

TEST(FieldAssistCoordinatorResetDelay, WholeTruncatedMillisecondsAndSafeExtremes) {
    using Ms = std::chrono::milliseconds;
    using D = MonotonicClock::Duration;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, D>> rows = {
        {6, Ms(6000)},
        {0.0019, Ms(1)},
        {0.0009, D{}},
        {0, D{}},
        {-3, D{}},
        {nan, D{}},
        {-inf, D{}},
        {9e9, Ms(9'000'000'000'000)},
        {1e10, D::max()},
        {1e300, D::max()},
        {inf, D::max()},
    };
    for (const auto& [seconds, wait] : rows)
        EXPECT_EQ(FieldAssistCoordinator::resetDelay(seconds).count(), wait.count()) << seconds;
}

TEST_F(FieldAssistCoordinatorTest, AStoredUndoTimeOutsideTheRangeLastsItsNearestBound) {
    // The chip's timer reads the same 3 ... 15 s the pane shows, whatever the document holds.
    struct Row {
        double seconds;
        std::chrono::milliseconds lasts;
    };
    std::size_t fillsSoFar = 0;
    for (const Row row : {Row{std::numeric_limits<double>::quiet_NaN(), 3s}, Row{-1, 3s}, Row{1e300, 15s}, Row{8, 8s}}) {
        FieldAssistSettings settings;
        settings.undoChipSeconds = row.seconds;
        coordinator->send(In::settingsChanged(settings));
        coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
        focus->answer(textField());
        coordinator->send(In::activate(intentOf(FieldAssistGesture::keyboard)));
        ASSERT_TRUE(fillsStarted(++fillsSoFar));
        fills->release(FieldFillOutcome::filled("x", receiptFor(textField())));
        ASSERT_TRUE(drainUntil([&] { return state().phase == P::filled(true); }));
        scheduler.advance(row.lasts - 1ms);
        actor.drain();
        EXPECT_EQ(state().phase, P::filled(true)) << row.seconds;
        scheduler.advance(1ms);
        actor.drain();
        EXPECT_EQ(state().phase, P::idle()) << row.seconds;
        coordinator->send(In::focus(FieldFocusEvent::blurred(std::nullopt)));
    }
}

// The fill shortcut's key grab deactivates the window it was pressed in until the keys are
// released: the field reads as nothing and blurs meanwhile, and the fill goes ahead once the same
// field is focused again.
TEST_F(FieldAssistCoordinatorTest, TheShortcutsOwnKeyGrabNeitherEndsNorStopsItsFill) {
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    focus->answer(std::nullopt);
    focus->answer(std::nullopt);
    focus->answer(textField());
    coordinator->fillFocusedField();
    coordinator->send(In::focus(FieldFocusEvent::blurred(std::nullopt)));
    EXPECT_TRUE(state().phase.is<P::Working>()) << "the grab's blur ends nothing";
    EXPECT_EQ(state().field, textField());
    fillStartsWhileTimeGoesOn();
    ASSERT_EQ(fills->requests().size(), 1u) << "read again until the field came back";
    EXPECT_EQ(fills->requests().at(0).field, textField());
    EXPECT_GE(focus->reads, 3);
    EXPECT_FALSE(announced("Field changed"));
    // The grab's blur can also come once the fill runs; the field focused again ends the wait,
    // and a blur after that stops the fill as any other.
    coordinator->send(In::focus(FieldFocusEvent::blurred(std::nullopt)));
    EXPECT_TRUE(state().activeRequest);
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    EXPECT_TRUE(state().activeRequest);
    coordinator->send(In::focus(FieldFocusEvent::blurred(std::nullopt)));
    EXPECT_FALSE(state().activeRequest);

    // A click's blur still ends its fill at once.
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    focus->answer(textField());
    coordinator->send(In::activate(intentOf(FieldAssistGesture::click)));
    ASSERT_TRUE(fillsStarted(2));
    coordinator->send(In::focus(FieldFocusEvent::blurred(std::nullopt)));
    EXPECT_FALSE(state().activeRequest);
}

TEST_F(FieldAssistCoordinatorTest, ReadsTheFieldOnlyAfterTheRefocusPause) {
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    coordinator->send(In::openPopover(FieldAssistPopoverMode::instruction()));
    focus->answer(textField());
    coordinator->send(In::submitInstruction("more formal"));
    ASSERT_TRUE(scheduler.waitForSleepers(1));
    scheduler.advance(159ms);
    EXPECT_EQ(focus->reads, 0);
    scheduler.advance(1ms);
    ASSERT_TRUE(fillsStarted(1));
    EXPECT_EQ(focus->reads, 1);
    EXPECT_EQ(state().activeRequest.has_value(), true);
    EXPECT_EQ(fills->requests().at(0).variant, FieldFillVariant::custom("more formal"));
}

// Some window managers give the keyboard back to the field's window a little after the refocus
// pause: the field reads as nothing until then, and the instruction still fills it.
TEST_F(FieldAssistCoordinatorTest, AnInstructionWaitsForTheKeyboardToComeBackLate) {
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    coordinator->send(In::openPopover(FieldAssistPopoverMode::instruction()));
    focus->answer(std::nullopt);
    focus->answer(std::nullopt);
    focus->answer(textField());
    coordinator->send(In::submitInstruction("more formal"));
    fillStartsWhileTimeGoesOn();
    ASSERT_EQ(fills->requests().size(), 1u) << "read again until the field came back";
    EXPECT_EQ(fills->requests().at(0).variant, FieldFillVariant::custom("more formal"));
    EXPECT_EQ(focus->reads, 3);
    EXPECT_FALSE(announced("Field changed"));
}

TEST_F(FieldAssistCoordinatorTest, NotesAppsWithoutFieldAccessOnce) {
    std::optional<AppIdentity> front;
    coordinator->frontmostApp = [&] { return front; };
    const auto noAccess = In::focus(FieldFocusEvent::suppressed(FieldSuppressionReason::noAccessibility()));
    struct Step {
        std::optional<AppIdentity> front;
        std::size_t listed;
    };
    const std::vector<Step> steps = {
        {std::nullopt, 0},
        {AppIdentity{"com.example.notes", "Notes", 77}, 1},
        {AppIdentity{"com.example.notes", "Notes", 78}, 1},  // the same app, relaunched
        {AppIdentity{std::string(DaxelPaths::bundleIdentifier), "Corvanelle Daxel", 1}, 1},
        {AppIdentity{"com.example.notes", "Notes Beta", 79}, 2},
        {AppIdentity{std::nullopt, "Terminal", 80}, 3},
        {AppIdentity{std::nullopt, "Terminal", 81}, 3},
    };
    for (const auto& step : steps) {
        front = step.front;
        coordinator->send(noAccess);
        EXPECT_EQ(coordinator->appsWithoutFieldAccess()->size(), step.listed);
    }
    EXPECT_EQ(coordinator->appsWithoutFieldAccess()->at(0), (AppIdentity{"com.example.notes", "Notes", std::nullopt}));
    // Other suppressions note nothing.
    front = AppIdentity{"com.example.editor", "Editor", 5};
    coordinator->send(In::focus(FieldFocusEvent::suppressed(FieldSuppressionReason::notEditable())));
    EXPECT_EQ(coordinator->appsWithoutFieldAccess()->size(), 3u);
}

TEST_F(FieldAssistCoordinatorTest, HideForAppWritesTheSettingsFileAndDetaches) {
    started();
    focusOn(textField());
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    bool done = false;
    coordinator->hideForApp([&] { done = true; });
    EXPECT_EQ(state().popover, std::nullopt) << "the popover closes first";
    actor.drainUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(state().field, std::nullopt);
    EXPECT_EQ(state().suppression, FieldSuppressionReason::disabledForApp("com.example.mail"));

    std::ifstream file(folder / "settings.json");
    std::stringstream bytes;
    bytes << file.rdbuf();
    const auto document = JSONValue::parse(bytes.str());
    const auto* section = document.find("fieldAssist");
    ASSERT_TRUE(section);
    const auto* disabled = section->find("disabledBundleIDs");
    ASSERT_TRUE(disabled && disabled->arrayValue());
    ASSERT_EQ(disabled->arrayValue()->size(), 1u);
    EXPECT_EQ(*disabled->arrayValue()->at(0).stringValue(), "com.example.mail");

    // The next focus in that application stays away.
    const auto renders = surface->renders.size();
    focus->emit(FieldFocusEvent::focused(otherField()));
    ASSERT_TRUE(drainUntil([&] { return surface->renders.size() > renders; }));
    EXPECT_EQ(state().field, std::nullopt);
    EXPECT_EQ(state().suppression, FieldSuppressionReason::disabledForApp("com.example.mail"));
}

TEST_F(FieldAssistCoordinatorTest, HideWithoutABundleIDOrHostChangesNothing) {
    auto anonymous = textField();
    anonymous.app.bundleID.reset();
    coordinator->send(In::focus(FieldFocusEvent::focused(anonymous)));
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    bool done = false;
    coordinator->hideForApp([&] { done = true; });
    coordinator->hideForSite();
    actor.drainUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(state().popover, FieldAssistPopoverMode::options());
    EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

TEST_F(FieldAssistCoordinatorTest, HideForSiteStoresTheDisplayHost) {
    auto page = textField();
    page.url = "https://www.Example.com/signup?step=2";
    coordinator->send(In::focus(FieldFocusEvent::focused(page)));
    EXPECT_EQ(coordinator->siteHost(), "example.com");
    coordinator->hideForSite();
    actor.drainUntilIdle();
    EXPECT_EQ(jsonStore->current().fieldAssist.disabledHosts, std::set<std::string>{"example.com"});
    EXPECT_EQ(state().suppression, FieldSuppressionReason::disabledForSite("example.com"));
}

TEST_F(FieldAssistCoordinatorTest, SiteHostNeedsAPageWithAHost) {
    struct Row {
        std::optional<std::string> url;
        std::optional<std::string> host;
    };
    EXPECT_EQ(coordinator->siteHost(), std::nullopt) << "no field";
    for (const auto& row : {Row{std::nullopt, std::nullopt}, Row{"https://mail.example.org/inbox", "mail.example.org"},
                            Row{"http://localhost:8080/form", "localhost"}, Row{"https://intranet/form", std::nullopt}}) {
        auto f = textField();
        f.url = row.url;
        coordinator->send(In::focus(FieldFocusEvent::focused(f)));
        EXPECT_EQ(coordinator->siteHost(), row.host) << row.url.value_or("none");
    }
}

TEST_F(FieldAssistCoordinatorTest, AFailedSettingsWriteIsAnnounced) {
    auto refusing = std::make_shared<daxel::testing::FakeSettingsStore>();
    refusing->refuseWrites = true;
    make(refusing);
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    coordinator->turnOff();
    EXPECT_EQ(state().popover, std::nullopt);
    actor.drainUntilIdle();
    EXPECT_EQ(surface->announcements, std::vector<std::string>{"Couldn't save the setting."});
    EXPECT_TRUE(state().settings.isEnabled);
    EXPECT_EQ(state().phase, P::idle());
}

TEST_F(FieldAssistCoordinatorTest, CopyAskAndChipActions) {
    // Without a field or a fill these do nothing.
    std::vector<WindowRequest> opened;
    coordinator->askAgent();
    coordinator->copyLastFill();
    EXPECT_TRUE(surface->renders.empty());

    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    focus->answer(textField());
    coordinator->fillFocusedField();
    ASSERT_TRUE(fillsStarted(1));
    EXPECT_EQ(fills->requests().at(0).authorization.gesture, FieldAssistGesture::keyboard);
    const auto receipt = receiptFor(textField());
    fills->release(FieldFillOutcome::filled("ada@example.com", receipt));
    ASSERT_TRUE(drainUntil([&] { return state().phase == P::filled(true); }));

    // Copy without its hook still closes the popover and says so.
    coordinator->send(In::openPopover(FieldAssistPopoverMode::why()));
    coordinator->copyLastFill();
    EXPECT_EQ(state().popover, std::nullopt);
    EXPECT_EQ(surface->announcements.back(), "Copied.");
    std::string copied;
    coordinator->copyToClipboard = [&](const std::string& text) { copied = text; };
    coordinator->copyLastFill();
    EXPECT_EQ(copied, "ada@example.com");

    coordinator->send(In::openPopover(FieldAssistPopoverMode::why()));
    coordinator->askAgent();
    EXPECT_EQ(state().popover, std::nullopt);
    coordinator->openWindow = [&](const WindowRequest& r) { opened.push_back(r); };
    coordinator->askAgent();
    EXPECT_EQ(opened, std::vector<WindowRequest>{WindowRequest::fieldAssistChat(textField())});

    // The undo chip undoes the fill through the service.
    coordinator->chipTapped();
    EXPECT_EQ(state().phase, P::undoing());
    actor.drainUntilIdle();
    EXPECT_EQ(fills->undone(), std::vector<FieldInsertionReceipt>{receipt});
    EXPECT_EQ(state().phase, P::idle());
    EXPECT_EQ(surface->announcements.back(), "Restored the previous text.");
    // No chip: nothing.
    const auto renders = surface->renders.size();
    coordinator->chipTapped();
    EXPECT_EQ(surface->renders.size(), renders);
}

TEST_F(FieldAssistCoordinatorTest, TasksThatOutliveTheCoordinatorSendNothing) {
    // A notice with its reset timer pending, then a reading under way.
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    focus->answer(otherField());
    coordinator->send(In::activate(intentOf()));
    actor.drainUntilIdle();
    ASSERT_TRUE(state().phase.is<P::Notice>());
    focus->answer(textField());
    coordinator->send(In::activate(intentOf()));
    const std::weak_ptr<FieldAssistCoordinator> weak = coordinator;
    const auto renders = surface->renders.size();
    coordinator.reset();
    actor.drainUntilIdle();
    scheduler.advance(10s);
    actor.drainUntilIdle();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(surface->renders.size(), renders);
    EXPECT_TRUE(fills->requests().empty());
}

TEST_F(FieldAssistCoordinatorTest, AnInputSentWhileRenderingWaitsForTheFirst) {
    coordinator->send(In::focus(FieldFocusEvent::focused(textField())));
    int depth = 0, deepest = 0;
    surface->onRender = [&](const FieldAssistState& s) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (s.popover) coordinator->send(In::closePopover());
        --depth;
    };
    coordinator->send(In::openPopover(FieldAssistPopoverMode::options()));
    EXPECT_EQ(deepest, 1);
    ASSERT_GE(surface->renders.size(), 2u);
    EXPECT_EQ(surface->renders[surface->renders.size() - 2].state.popover, FieldAssistPopoverMode::options());
    EXPECT_EQ(surface->renders.back().state.popover, std::nullopt);
    EXPECT_EQ(state().popover, std::nullopt);
}

}  // namespace
}  // namespace daxel::ui
