#include "CaptureTestSupport.hpp"

#include "DaxelCapture/Engine/CaptureEngine.hpp"

#include <gtest/gtest.h>

namespace daxel::enginetest {
namespace {

/// A source the test drives by hand: it counts what the engine asks of it and yields, finishes
/// and publishes only when told.
class HandSource final : public ContextCaptureSource, public CaptureConditionReporting, public CaptureSettingsReceiving {
public:
    PermissionStatus permissionStatus() override {
        std::lock_guard lock(mutex);
        ++permissionAsks;
        return permission;
    }
    void requestPermission() override {}
    std::optional<CaptureObservation> snapshot() override { return std::nullopt; }
    AsyncStream<CaptureObservation> observations() override {
        auto made = AsyncStream<CaptureObservation>::makeStream(BufferingPolicy::bufferingNewest(64));
        auto ended = std::make_shared<std::atomic<bool>>(false);
        made.continuation.onTermination([ended](StreamTermination) { *ended = true; });
        std::lock_guard lock(mutex);
        ++sessions;
        stream = made.continuation;
        streamEnded = ended;
        return std::move(made.stream);
    }
    AsyncStream<CaptureCondition> conditionUpdates() override {
        auto made = AsyncStream<CaptureCondition>::makeStream(BufferingPolicy::bufferingNewest(8));
        std::lock_guard lock(mutex);
        ++conditionSubscriptions;
        made.continuation.yield(condition);
        conditionStreams.push_back(made.continuation);
        return std::move(made.stream);
    }
    CaptureCondition currentCondition() override {
        std::lock_guard lock(mutex);
        return condition;
    }
    void apply(const CaptureSettings&) override {
        std::lock_guard lock(mutex);
        ++applied;
    }

    /// Records the condition; with `deliver` also sends it down the condition streams.
    void publish(const CaptureCondition& c, bool deliver = true) {
        std::lock_guard lock(mutex);
        condition = c;
        if (deliver)
            for (auto& s : conditionStreams) s.yield(c);
    }
    void deliverCondition() {
        std::lock_guard lock(mutex);
        for (auto& s : conditionStreams) s.yield(condition);
    }
    void yield(const std::string& text) {
        CaptureObservation o;
        o.app = AppIdentity{"vud.example.editor", "Editor", 1};
        o.visibleText = text;
        std::lock_guard lock(mutex);
        if (stream) stream->yield(o);
    }
    void finish() {
        std::optional<AsyncStream<CaptureObservation>::Continuation> current;
        {
            std::lock_guard lock(mutex);
            current = stream;
        }
        if (current) current->finish();
    }

    std::mutex mutex;
    std::atomic<PermissionStatus> permission{PermissionStatus::granted};
    CaptureCondition condition = CaptureCondition::active();
    std::atomic<int> permissionAsks{0}, sessions{0}, conditionSubscriptions{0}, applied{0};
    std::optional<AsyncStream<CaptureObservation>::Continuation> stream;
    std::shared_ptr<std::atomic<bool>> streamEnded;
    std::vector<AsyncStream<CaptureCondition>::Continuation> conditionStreams;
};

class RecordingSink final : public ObservationSink {
public:
    void ingest(const CaptureObservation& o) override {
        std::lock_guard lock(mutex);
        texts.push_back(o.visibleText);
    }
    std::vector<std::string> received() {
        std::lock_guard lock(mutex);
        return texts;
    }
    std::mutex mutex;
    std::vector<std::string> texts;
};

struct EngineRig {
    EngineRig() {
        scheduler.setFollowsWokenThreads(true);
        settings = capturetest::standardSettings();
        engine = CaptureEngine::make(source, sink, settings, 2.0, 1.0, scheduler);
        scheduler.settle([&] {
            auto updates = std::make_shared<AsyncStream<CaptureState>>(engine->stateUpdates());
            watcher = std::make_unique<Task<void>>([this, updates](std::stop_token token) {
                while (auto s = updates->next(token)) {
                    std::lock_guard lock(mutex);
                    states.push_back(*s);
                }
            });
        });
    }
    ~EngineRig() {
        scheduler.settle([&] { watcher.reset(); });
    }
    void run(const std::function<void()>& block) { scheduler.settle(block); }
    void advance(double seconds) {
        scheduler.advance(std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(seconds)));
    }
    std::vector<CaptureState> published() {
        std::lock_guard lock(mutex);
        return states;
    }

    VirtualScheduler scheduler;
    std::shared_ptr<HandSource> source = std::make_shared<HandSource>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    CaptureSettings settings;
    std::shared_ptr<CaptureEngine> engine;
    std::unique_ptr<Task<void>> watcher;
    std::mutex mutex;
    std::vector<CaptureState> states;
};

const CaptureState running = CaptureState::running();
const CaptureState stopped = CaptureState::stopped();
const CaptureState blocked = CaptureState::blockedByPermission(Permission::accessibility);
CaptureState paused(PauseReason r) { return CaptureState::paused(r); }

TEST(CaptureStateResolver, RowsInOrder) {
    const auto granted = PermissionStatus::granted, denied = PermissionStatus::denied;
    const auto excluded = CaptureCondition::excluded(DropReason::privateBrowsing());
    const auto locked = CaptureCondition::suspended(PauseReason::screenLocked);
    const auto active = CaptureCondition::active();
    const struct {
        CaptureIntent intent;
        bool enabled;
        PermissionStatus permission;
        CaptureCondition condition;
        CaptureState state;
    } rows[] = {
        {CaptureIntent::stopped(), true, granted, active, stopped},
        {CaptureIntent::paused(PauseReason::systemSleep), false, denied, excluded, paused(PauseReason::systemSleep)},
        {CaptureIntent::running(), false, denied, excluded, paused(PauseReason::user)},
        {CaptureIntent::running(), true, denied, excluded, blocked},  // the permission before the condition
        {CaptureIntent::running(), true, PermissionStatus::notDetermined, active, blocked},
        {CaptureIntent::running(), true, granted, excluded, paused(PauseReason::excludedContext)},
        {CaptureIntent::running(), true, granted, locked, paused(PauseReason::screenLocked)},
        {CaptureIntent::running(), true, granted, active, running},
    };
    for (const auto& r : rows)
        EXPECT_EQ(resolveCaptureState(r.intent, r.enabled, r.permission, r.condition), r.state);
}

TEST(CaptureEngine, StartsStopsAndPauses) {
    EngineRig rig;
    EXPECT_EQ(rig.engine->state(), stopped);
    rig.run([&] { rig.engine->pause(PauseReason::user); });
    EXPECT_EQ(rig.engine->state(), stopped);

    rig.run([&] { rig.engine->start(); });
    EXPECT_EQ(rig.engine->state(), running);
    EXPECT_EQ(rig.source->applied, 1);
    EXPECT_EQ(rig.source->permissionAsks, 1);
    EXPECT_EQ(rig.source->sessions, 1);
    rig.run([&] { rig.engine->start(); });  // a second start asks nothing
    EXPECT_EQ(rig.source->applied, 1);
    EXPECT_EQ(rig.source->permissionAsks, 1);

    rig.run([&] { rig.source->yield("one"); });
    rig.run([&] { rig.engine->pause(PauseReason::user); });
    EXPECT_TRUE(*rig.source->streamEnded);
    rig.run([&] { rig.engine->resume(); });
    EXPECT_EQ(rig.source->conditionSubscriptions, 1);  // pause and resume keep the condition monitor
    rig.run([&] { rig.source->yield("two"); });
    rig.run([&] { rig.engine->stop(); });
    rig.run([&] { rig.engine->start(); });
    EXPECT_EQ(rig.source->conditionSubscriptions, 2);  // stop and start subscribe anew
    EXPECT_EQ(rig.sink->received(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(rig.published(), (std::vector<CaptureState>{stopped, running, paused(PauseReason::user), running, stopped, running}));
}

TEST(CaptureEngine, WaitsForThePermission) {
    EngineRig rig;
    rig.source->permission = PermissionStatus::denied;
    rig.source->publish(CaptureCondition::excluded(DropReason::privateBrowsing()));
    rig.run([&] { rig.engine->start(); });
    EXPECT_EQ(rig.engine->state(), blocked);
    EXPECT_EQ(rig.source->sessions, 0);
    rig.advance(6.0);
    EXPECT_EQ(rig.source->permissionAsks, 4);  // at start, then every 2 s
    rig.source->permission = PermissionStatus::granted;
    rig.run([&] { rig.source->publish(CaptureCondition::active()); });
    rig.advance(2.0);
    EXPECT_EQ(rig.source->sessions, 1);
    EXPECT_EQ(rig.engine->state(), running);
    rig.advance(10.0);
    EXPECT_EQ(rig.source->permissionAsks, 5);  // the poll ended with the grant
}

TEST(CaptureEngine, FollowsSettingsAndConditions) {
    EngineRig rig;
    rig.run([&] { rig.engine->start(); });
    const auto generation = rig.engine->captureGeneration();
    auto off = rig.settings;
    off.isEnabled = false;
    rig.run([&] { rig.engine->apply(off); });
    EXPECT_EQ(rig.engine->state(), paused(PauseReason::user));
    EXPECT_TRUE(*rig.source->streamEnded);
    rig.run([&] { rig.engine->apply(rig.settings); });
    rig.run([&] { rig.engine->apply(rig.settings); });  // nothing changes, nothing is published
    EXPECT_EQ(rig.source->sessions, 2);
    EXPECT_EQ(rig.engine->captureGeneration(), generation + 2);

    rig.run([&] { rig.source->publish(CaptureCondition::excluded(DropReason::sensitiveApp("vud.x"))); });
    EXPECT_EQ(rig.engine->state(), paused(PauseReason::excludedContext));
    rig.run([&] { rig.source->yield("while excluded"); });
    rig.run([&] { rig.source->publish(CaptureCondition::suspended(PauseReason::screenLocked)); });
    EXPECT_EQ(rig.engine->state(), paused(PauseReason::screenLocked));
    rig.run([&] { rig.source->publish(CaptureCondition::active()); });
    rig.run([&] { rig.source->yield("back"); });
    EXPECT_EQ(rig.source->sessions, 2);  // the loop kept running throughout
    EXPECT_EQ(rig.sink->received(), (std::vector<std::string>{"back"}));
    EXPECT_EQ(rig.published(), (std::vector<CaptureState>{stopped, running, paused(PauseReason::user), running,
                                                          paused(PauseReason::excludedContext),
                                                          paused(PauseReason::screenLocked), running}));
}

TEST(CaptureEngine, RestartsAStreamThatEnded) {
    EngineRig rig;
    rig.run([&] { rig.engine->start(); });
    rig.run([&] { rig.source->finish(); });
    rig.advance(0.999);
    EXPECT_EQ(rig.source->sessions, 1);
    rig.advance(0.001);
    EXPECT_EQ(rig.source->sessions, 2);
    EXPECT_EQ(rig.published(), (std::vector<CaptureState>{stopped, running}));

    // Ended because the permission was withdrawn: blocked, and the poll asks again.
    rig.source->permission = PermissionStatus::denied;
    rig.run([&] { rig.source->finish(); });
    EXPECT_EQ(rig.engine->state(), blocked);
    rig.advance(5);
    EXPECT_EQ(rig.source->sessions, 2);

    // A stream that ends after a pause or a stop is not replaced.
    rig.source->permission = PermissionStatus::granted;
    rig.advance(2);
    ASSERT_EQ(rig.source->sessions, 3);
    rig.run([&] { rig.engine->pause(PauseReason::user); });
    rig.run([&] { rig.source->finish(); });
    rig.advance(3);
    EXPECT_EQ(rig.source->sessions, 3);
    EXPECT_EQ(rig.engine->state(), paused(PauseReason::user));
}

// The source publishes `active` and then yields the reading, on two streams the engine reads in
// two tasks. When the reading comes first, the condition in force at the source decides, not
// the stale one of the engine: the first reading after an excluded application is kept.
TEST(CaptureEngine, ReadingAfterAnExcludedAppIsNotDropped) {
    EngineRig rig;
    rig.run([&] { rig.engine->start(); });
    rig.run([&] { rig.source->publish(CaptureCondition::excluded(DropReason::sensitiveApp("vud.bitwarden.desktop"))); });
    ASSERT_EQ(rig.engine->state(), paused(PauseReason::excludedContext));
    rig.run([&] {
        rig.source->publish(CaptureCondition::active(), /*deliver=*/false);  // still on its way to the engine
        rig.source->yield("the editor again");
    });
    EXPECT_EQ(rig.sink->received(), (std::vector<std::string>{"the editor again"}));
    EXPECT_EQ(rig.engine->state(), running);
    rig.run([&] { rig.source->deliverCondition(); });
    EXPECT_EQ(rig.published().back(), running);

    // Still excluded at the source: the reading is dropped.
    rig.run([&] {
        rig.source->publish(CaptureCondition::excluded(DropReason::privateBrowsing()), false);
        rig.source->deliverCondition();
    });
    rig.run([&] { rig.source->yield("private"); });
    EXPECT_EQ(rig.sink->received().size(), 1u);
}

}  // namespace
}  // namespace daxel::enginetest
