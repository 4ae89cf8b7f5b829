#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/MemoryChangeDetector.hpp"

#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace daxel;
using namespace daxel::ui;
using daxel::testing::StatusServices;

namespace {

class StatusRecordingRouter final : public DaxelRouting {
public:
    void showSettings(SettingsTab tab) override { calls.push_back("settings:" + std::string(SettingsTabs::rawValue(tab))); }
    void showMemoryExplorer() override { calls.push_back("memory"); }
    void showOnboarding() override { calls.push_back("onboarding"); }
    void requestAccessibilityAccess() override { calls.push_back("accessibility"); }
    std::vector<std::string> calls;
};

}  // namespace

struct StatusFixture : ::testing::Test {
    ManualMainActor main;
    StatusServices services;
    std::shared_ptr<AppStatusModel> model = std::make_shared<AppStatusModel>(main, services.container());

    /// Drains the main actor until `done` holds; the feeds post from threads of their own.
    template <class Pred>
    bool drainUntil(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            main.drainUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    void setSwitch(bool on) {
        auto s = services.settings->current();
        s.capture.isEnabled = on;
        services.settings->replace(s);
        model->setSettings(s);
    }
    void engineAt(CaptureState state) {
        services.capture->set(state);
        model->setCaptureState(state);
    }
};

TEST_F(StatusFixture, togglingFollowsThePresentationsAction) {
    struct Case {
        const char* name;
        CaptureState state;
        bool switchOn;
        bool refuseWrites;
        std::vector<std::string> engineCalls;
        std::optional<bool> storedSwitch;  // none: the settings are not written
    };
    const Case cases[] = {
        {"running: the switch goes off, the engine follows it", CaptureState::running(), true, false, {}, false},
        {"running, write refused: the engine is paused directly", CaptureState::running(), true, true, {"pause(user)"}, std::nullopt},
        {"switched off: on again, then resume", CaptureState::paused(PauseReason::user), false, false, {"resume"}, true},
        {"switched off, write refused: resume all the same", CaptureState::paused(PauseReason::user), false, true, {"resume"}, std::nullopt},
        {"user pause with the switch on: resume only", CaptureState::paused(PauseReason::user), true, false, {"resume"}, std::nullopt},
        {"stopped: start", CaptureState::stopped(), true, false, {"start"}, std::nullopt},
        {"blocked: the router asks for access", CaptureState::blockedByPermission(Permission::accessibility), true, false, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusServices fresh;
        auto m = std::make_shared<AppStatusModel>(main, fresh.container());
        auto router = std::make_shared<StatusRecordingRouter>();
        m->setRouter(router);
        auto s = fresh.settings->current();
        s.capture.isEnabled = c.switchOn;
        fresh.settings->replace(s);
        m->setSettings(s);
        fresh.capture->set(c.state);
        m->setCaptureState(c.state);
        fresh.settings->refuseWrites = c.refuseWrites;
        const int writesBefore = fresh.settings->writes;
        bool finished = false;
        m->toggleCapture([&] { finished = true; });
        main.drainUntilIdle();
        EXPECT_TRUE(finished);
        EXPECT_EQ(fresh.capture->calls(), c.engineCalls);
        if (c.storedSwitch) {
            EXPECT_EQ(fresh.settings->current().capture.isEnabled, *c.storedSwitch);
        }
        if (!c.storedSwitch && !c.refuseWrites) {
            EXPECT_EQ(fresh.settings->writes, writesBefore);
        }
        // The model ends on what the engine reports.
        EXPECT_EQ(*m->captureState(), fresh.capture->state());
        const bool blocked = std::holds_alternative<CaptureState::BlockedByPermission>(c.state.value);
        EXPECT_EQ(router->calls, blocked ? std::vector<std::string>{"accessibility"} : std::vector<std::string>{});
    }
}

TEST_F(StatusFixture, lockedTogglingTouchesNothing) {
    setSwitch(true);
    engineAt(CaptureState::running());
    model->setLocked(true);
    model->toggleCapture();
    main.drainUntilIdle();
    EXPECT_EQ(services.settings->writes, 0);
    EXPECT_TRUE(services.capture->calls().empty());
    services.capture->set(CaptureState::paused(PauseReason::user));
    main.drainUntilIdle();
    EXPECT_EQ(*model->captureState(), CaptureState::running());
}

TEST_F(StatusFixture, captureObserversHearOnlyRealChangesOfStateOrSwitch) {
    int calls = 0;
    model->addCaptureObserver([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    model->setCaptureState(CaptureState::stopped());
    EXPECT_EQ(calls, 0);
    model->setCaptureState(CaptureState::running());
    EXPECT_EQ(calls, 1);
    auto s = *model->settings();
    s.privacy.cloudProcessingEnabled = !s.privacy.cloudProcessingEnabled;
    model->setSettings(s);
    EXPECT_EQ(calls, 1);
    s.capture.isEnabled = !s.capture.isEnabled;
    model->setSettings(s);
    EXPECT_EQ(calls, 2);
}

TEST_F(StatusFixture, pipelineObserversHearEveryStatusStartingWithTheCurrentOne) {
    std::vector<PipelineStatus::Phase> seen;
    int changes = 0;
    auto observation = model->pipeline().observe([&](const PipelineStatus&) { ++changes; });
    model->addPipelineObserver([&](const PipelineStatus& s) { seen.push_back(s.phase); });
    ASSERT_EQ(seen.size(), 1u);
    PipelineStatus extracting;
    extracting.phase = PipelineStatus::Phase::extracting;
    model->applyPipelineStatus(extracting);
    model->applyPipelineStatus(extracting);
    EXPECT_EQ(seen, (std::vector{PipelineStatus::Phase::idle, PipelineStatus::Phase::extracting,
                                 PipelineStatus::Phase::extracting}));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(model->isBackgroundActive());
}

TEST_F(StatusFixture, updateSettingsPublishesTheStoredDocumentOrLeavesItOnRefusal) {
    std::optional<bool> returned;
    model->updateSettings([](AppSettings& s) { s.privacy.confirmEachCloudSend = true; },
                          [&](const AppSettings& stored) { returned = stored.privacy.confirmEachCloudSend; });
    main.drainUntilIdle();
    EXPECT_EQ(returned, true);
    EXPECT_TRUE(model->settings()->privacy.confirmEachCloudSend);

    services.settings->refuseWrites = true;
    std::string error;
    model->updateSettings([](AppSettings& s) { s.privacy.confirmEachCloudSend = false; }, {},
                          [&](std::exception_ptr e) { error = localizedDescription(e); });
    main.drainUntilIdle();
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(model->settings()->privacy.confirmEachCloudSend);
}

TEST_F(StatusFixture, followsTheThreeFeedsOnceAndAgainAfterStopping) {
    model->startObserving();
    model->startObserving();
    EXPECT_EQ(services.capture->subscriptions, 1);
    services.capture->set(CaptureState::running());
    PipelineStatus indexing;
    indexing.phase = PipelineStatus::Phase::indexing;
    services.pipeline->publish(indexing);
    auto s = services.settings->current();
    s.capture.isEnabled = true;
    services.settings->replace(s);
    EXPECT_TRUE(drainUntil([&] {
        return *model->captureState() == CaptureState::running() && model->pipeline()->phase == indexing.phase &&
               model->settings()->capture.isEnabled;
    }));
    model->stopObserving();
    EXPECT_FALSE(model->isObserving());
    model->startObserving();
    EXPECT_EQ(services.capture->subscriptions, 2);
    services.capture->set(CaptureState::paused(PauseReason::screenLocked));
    EXPECT_TRUE(drainUntil([&] { return *model->captureState() == CaptureState::paused(PauseReason::screenLocked); }));
}

TEST_F(StatusFixture, refreshReadsAllThree) {
    services.capture->set(CaptureState::paused(PauseReason::systemSleep));
    PipelineStatus pending;
    pending.pendingExtraction = 4;
    services.pipeline->publish(pending);
    int told = 0;
    model->addPipelineObserver([&](const PipelineStatus&) { ++told; });
    model->refresh();
    main.drainUntilIdle();
    EXPECT_EQ(*model->captureState(), CaptureState::paused(PauseReason::systemSleep));
    EXPECT_EQ(model->pipeline()->pendingExtraction, 4);
    EXPECT_EQ(told, 2);
}

TEST(AppStatusModelCoverage, noteFollowsTheProbeForTheMeantApplication) {
    ManualMainActor main;
    StatusServices services;
    AppIdentity editor{"org.example.Editor", "Editor", 7};
    std::optional<AppStatusModel::ProbeResult> reading =
        AppStatusModel::ProbeResult{editor, AccessibilityCoverage::partial("Only the toolbar is exposed.")};
    auto model = std::make_shared<AppStatusModel>(main, services.container(), [&] { return reading; });
    const CoverageNote partly{"Editor: partly readable", "Only the toolbar is exposed."};

    model->setCaptureState(CaptureState::running());
    model->refreshCoverage();
    main.drainUntilIdle();
    EXPECT_EQ(*model->coverageNote(), partly);

    AppIdentity other{"org.example.Other", "Other", 8};
    model->refreshCoverage(other);
    main.drainUntilIdle();
    EXPECT_EQ(*model->coverageNote(), std::nullopt) << "a reading of another application is dropped";

    AppIdentity noBundle{std::nullopt, "Editor", 9};
    reading->app.bundleID = std::nullopt;
    model->refreshCoverage(noBundle);
    main.drainUntilIdle();
    EXPECT_EQ(*model->coverageNote(), partly) << "two absent bundle identifiers are the same application";

    model->setCaptureState(CaptureState::paused(PauseReason::user));
    model->refreshCoverage();
    main.drainUntilIdle();
    EXPECT_EQ(*model->coverageNote(), std::nullopt) << "not capturing clears the note";

    model->setCaptureState(CaptureState::running());
    reading = std::nullopt;
    model->refreshCoverage();
    main.drainUntilIdle();
    EXPECT_EQ(*model->coverageNote(), std::nullopt);
}

namespace {

/// A settings document whose next read waits until the test lets it go.
class HeldReadSettingsStore final : public SettingsStore {
public:
    AppSettings current() override {
        std::unique_lock lock(mutex_);
        AppSettings read = settings_;  // what the reader got, handed over once let go
        if (holding_) {
            reading_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holding_; });
        }
        return read;
    }
    AppSettings update(const std::function<void(AppSettings&)>& change) override {
        std::lock_guard lock(mutex_);
        change(settings_);
        wrote_ = true;
        changed_.notify_all();
        return settings_;
    }
    AsyncStream<AppSettings> updates() override { return AsyncStream<AppSettings>::makeStream().stream; }

    void holdNextRead() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void waitUntilReading() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reading_; });
    }
    /// True when a write ended within `limit` (with the writes in one lane it cannot end while
    /// the read is held).
    bool waitForWrite(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return wrote_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false, reading_ = false, wrote_ = false;
    AppSettings settings_ = AppSettings::defaults();
};

}  // namespace

TEST_F(StatusFixture, aRefreshThatReadBeforeAWriteNeverShowsTheWriteUndone) {
    auto store = std::make_shared<HeldReadSettingsStore>();
    auto container = services.container();
    container.settings = store;
    auto status = std::make_shared<AppStatusModel>(main, container);
    store->holdNextRead();
    status->refresh();
    store->waitUntilReading();  // the refresh holds the document as it was
    status->updateSettings([](AppSettings& s) { s.userDisplayName = "Written after the read"; });
    store->waitForWrite(std::chrono::milliseconds(300));
    store->release();
    main.drainUntilIdle();
    EXPECT_EQ(status->settings()->userDisplayName, "Written after the read") << "the older reading arrived last";
}

namespace daxel::ui {
namespace {

TEST(MemoryChangeDetector, anExtractionOrTheEndOfWorkMeansTheMemoryMayHaveChanged) {
    using Phase = PipelineStatus::Phase;
    const auto status = [](Phase phase, std::optional<double> extractedAt, int64_t pending = 0) {
        PipelineStatus s;
        s.phase = phase;
        s.pendingExtraction = pending;
        if (extractedAt) s.lastExtractionAt = Date(*extractedAt);
        return s;
    };
    struct Step {
        PipelineStatus report;
        bool changed;
    };
    const Step steps[] = {
        {status(Phase::idle, std::nullopt), false},           // the baseline
        {status(Phase::idle, std::nullopt, 3), false},        // captures waiting: nothing extracted yet
        {status(Phase::extracting, std::nullopt, 3), false},  // working
        {status(Phase::extracting, 100, 1), true},            // an extraction finished
        {status(Phase::extracting, 100, 1), false},           // the same report again
        {status(Phase::idle, 100), true},                     // idle after working
        {status(Phase::idle, 100), false},
    };
    MemoryChangeDetector detector;
    int index = 0;
    for (const auto& step : steps) EXPECT_EQ(detector.report(step.report), step.changed) << "step " << index++;
}

}  // namespace
}  // namespace daxel::ui
