#include "DaxelCapture/Engine/CaptureEngine.hpp"

#include "DaxelCore/Support/Task.hpp"

#include <map>
#include <mutex>

namespace daxel {

CaptureState resolveCaptureState(const CaptureIntent& intent, bool isEnabled, PermissionStatus permission,
                                 const CaptureCondition& condition) {
    if (std::holds_alternative<CaptureIntent::Stopped>(intent.value)) return CaptureState::stopped();
    if (auto* p = std::get_if<CaptureIntent::Paused>(&intent.value)) return CaptureState::paused(p->reason);
    if (!isEnabled) return CaptureState::paused(PauseReason::user);
    if (permission != PermissionStatus::granted) return CaptureState::blockedByPermission(Permission::accessibility);
    if (std::holds_alternative<CaptureCondition::Excluded>(condition.value))
        return CaptureState::paused(PauseReason::excludedContext);
    if (auto* s = std::get_if<CaptureCondition::Suspended>(&condition.value)) return CaptureState::paused(s->reason);
    return CaptureState::running();
}

namespace {

/// Timers and tasks to stop once the engine's lock is released (stopping waits for them).
struct Deferred {
    std::vector<TimerHandle> timers;
    std::vector<std::unique_ptr<Task<void>>> tasks;
    Deferred() = default;
    Deferred(const Deferred&) = delete;
    Deferred& operator=(const Deferred&) = delete;
    ~Deferred() {
        timers.clear();
        tasks.clear();
    }
};

}  // namespace

struct CaptureEngine::Private {
    std::shared_ptr<ContextCaptureSource> source;
    std::shared_ptr<ObservationSink> sink;
    double permissionPollInterval = 2.0;
    double restartDelay = 1.0;
    Scheduler* scheduler = nullptr;
    std::weak_ptr<CaptureEngine> self;

    std::mutex mutex;
    CaptureIntent intent = CaptureIntent::stopped();
    CaptureSettings settings;
    PermissionStatus permission = PermissionStatus::notDetermined;
    CaptureCondition condition = CaptureCondition::active();
    CaptureState current = CaptureState::stopped();
    std::unique_ptr<Task<void>> captureTask;
    int64_t captureGeneration = 0;
    TimerHandle restartTimer;
    bool restartPending = false;
    TimerHandle permissionTimer;
    uint64_t permissionPoll = 0;  // number of the live poll; 0 when none
    uint64_t nextPermissionPoll = 1;
    std::unique_ptr<Task<void>> conditionTask;
    std::unique_ptr<Task<void>> settingsTask;
    std::map<uint64_t, AsyncStream<CaptureState>::Continuation> stateObservers;
    uint64_t nextObserver = 1;

    CaptureSettingsReceiving* receiver() const { return dynamic_cast<CaptureSettingsReceiving*>(source.get()); }
    CaptureConditionReporting* reporter() const { return dynamic_cast<CaptureConditionReporting*>(source.get()); }
    bool intentRunning() const { return std::holds_alternative<CaptureIntent::Running>(intent.value); }

    void setStateLocked(const CaptureState& state) {
        if (state == current) return;
        current = state;
        for (auto& [id, observer] : stateObservers) observer.yield(state);
    }

    void reconcileLocked(Deferred& later) {
        const bool shouldRun = intentRunning() && settings.isEnabled && permission == PermissionStatus::granted;
        if (!shouldRun) {
            stopCaptureLocked(later);
        } else if (!captureTask && !restartPending) {
            startCaptureLocked();
        }
        if (intentRunning() && settings.isEnabled && permission != PermissionStatus::granted) {
            if (!permissionPoll) schedulePermissionPollLocked(nextPermissionPoll++);
        } else if (permissionPoll) {
            later.timers.push_back(std::move(permissionTimer));
            permissionPoll = 0;
        }
        setStateLocked(resolveCaptureState(intent, settings.isEnabled, permission, condition));
    }

    void startCaptureLocked() {
        const int64_t generation = ++captureGeneration;
        auto stream = std::make_shared<AsyncStream<CaptureObservation>>(source->observations());
        std::weak_ptr<CaptureEngine> weak = self;
        auto keptSink = sink;
        captureTask = std::make_unique<Task<void>>([weak, keptSink, stream, generation](std::stop_token token) {
            while (auto observation = stream->next(token)) {
                auto engine = weak.lock();
                if (!engine) return;
                if (engine->d_->shouldForward()) keptSink->ingest(*observation);
            }
            if (token.stop_requested()) return;
            if (auto engine = weak.lock()) engine->d_->captureStreamEnded(generation);
        });
    }

    void stopCaptureLocked(Deferred& later) {
        ++captureGeneration;
        if (captureTask) later.tasks.push_back(std::move(captureTask));
        later.timers.push_back(std::move(restartTimer));
        restartPending = false;
    }

    /// Whether an observation taken now goes to the sink. A reading the source yielded after
    /// publishing a condition may arrive before that condition has reached the engine through
    /// its own stream; the source's current condition is taken in first, so a reading is never
    /// dropped for a pause that the source had already lifted.
    bool shouldForward() {
        CaptureConditionReporting* conditions = nullptr;
        {
            std::lock_guard lock(mutex);
            if (current.isCapturing()) return true;
            const bool conditionPause = intentRunning() && settings.isEnabled &&
                                        permission == PermissionStatus::granted &&
                                        !std::holds_alternative<CaptureCondition::Active>(condition.value);
            if (!conditionPause) return false;
            conditions = reporter();
        }
        if (!conditions) return false;
        const CaptureCondition latest = conditions->currentCondition();
        Deferred later;
        std::lock_guard lock(mutex);
        if (latest != condition) {
            condition = latest;
            reconcileLocked(later);
        }
        return current.isCapturing();
    }

    void captureStreamEnded(int64_t generation) {
        {
            Deferred later;
            std::lock_guard lock(mutex);
            if (generation != captureGeneration) return;
            if (captureTask) later.tasks.push_back(std::move(captureTask));  // this task: let go, not joined
        }
        const PermissionStatus status = source->permissionStatus();
        Deferred later;
        std::lock_guard lock(mutex);
        permission = status;
        if (generation == captureGeneration && !captureTask) {
            if (status == PermissionStatus::granted && intentRunning() && settings.isEnabled) {
                restartPending = true;
                std::weak_ptr<CaptureEngine> weak = self;
                restartTimer = scheduler->scheduleAfter(asDuration(restartDelay), [weak] {
                    auto engine = weak.lock();
                    if (!engine) return;
                    Deferred inner;
                    std::lock_guard lock(engine->d_->mutex);
                    if (!engine->d_->restartPending) return;
                    inner.timers.push_back(std::move(engine->d_->restartTimer));
                    engine->d_->restartPending = false;
                    engine->d_->reconcileLocked(inner);
                });
            }
            reconcileLocked(later);
        }
    }

    void schedulePermissionPollLocked(uint64_t poll) {
        permissionPoll = poll;
        std::weak_ptr<CaptureEngine> weak = self;
        auto keptSource = source;
        permissionTimer = scheduler->scheduleAfter(asDuration(permissionPollInterval), [weak, keptSource, poll] {
            {
                auto engine = weak.lock();
                if (!engine) return;
                std::lock_guard lock(engine->d_->mutex);
                if (engine->d_->permissionPoll != poll) return;
            }
            const PermissionStatus status = keptSource->permissionStatus();
            auto engine = weak.lock();
            if (!engine) return;
            Deferred later;
            std::lock_guard lock(engine->d_->mutex);
            if (engine->d_->permissionPoll != poll) return;
            engine->d_->permission = status;
            later.timers.push_back(std::move(engine->d_->permissionTimer));  // this timer
            if (status == PermissionStatus::granted) {
                engine->d_->permissionPoll = 0;
            } else {
                engine->d_->schedulePermissionPollLocked(poll);
            }
            engine->d_->reconcileLocked(later);
        });
    }

    void monitorConditionsIfNeededLocked() {
        if (conditionTask) return;
        auto* conditions = reporter();
        if (!conditions) return;
        auto stream = std::make_shared<AsyncStream<CaptureCondition>>(conditions->conditionUpdates());
        std::weak_ptr<CaptureEngine> weak = self;
        conditionTask = std::make_unique<Task<void>>([weak, stream](std::stop_token token) {
            while (auto c = stream->next(token)) {
                auto engine = weak.lock();
                if (!engine) return;
                Deferred later;
                std::lock_guard lock(engine->d_->mutex);
                engine->d_->condition = *c;
                engine->d_->reconcileLocked(later);
            }
        });
    }
};

std::shared_ptr<CaptureEngine> CaptureEngine::make(std::shared_ptr<ContextCaptureSource> source,
                                                   std::shared_ptr<ObservationSink> sink, CaptureSettings settings,
                                                   double permissionPollInterval, double restartDelay,
                                                   Scheduler& scheduler) {
    std::shared_ptr<CaptureEngine> engine(new CaptureEngine());
    engine->d_ = std::make_unique<Private>();
    engine->d_->source = std::move(source);
    engine->d_->sink = std::move(sink);
    engine->d_->settings = std::move(settings);
    engine->d_->permissionPollInterval = permissionPollInterval;
    engine->d_->restartDelay = restartDelay;
    engine->d_->scheduler = &scheduler;
    engine->d_->self = engine;
    return engine;
}

CaptureEngine::~CaptureEngine() {
    Deferred later;
    std::lock_guard lock(d_->mutex);
    if (d_->captureTask) later.tasks.push_back(std::move(d_->captureTask));
    if (d_->conditionTask) later.tasks.push_back(std::move(d_->conditionTask));
    if (d_->settingsTask) later.tasks.push_back(std::move(d_->settingsTask));
    later.timers.push_back(std::move(d_->restartTimer));
    later.timers.push_back(std::move(d_->permissionTimer));
}

CaptureState CaptureEngine::state() {
    std::lock_guard lock(d_->mutex);
    return d_->current;
}

AsyncStream<CaptureState> CaptureEngine::stateUpdates() {
    auto made = AsyncStream<CaptureState>::makeStream(BufferingPolicy::bufferingNewest(1));
    std::lock_guard lock(d_->mutex);
    const uint64_t id = d_->nextObserver++;
    made.continuation.yield(d_->current);
    d_->stateObservers.emplace(id, made.continuation);
    std::weak_ptr<CaptureEngine> weak = d_->self;
    made.continuation.onTermination([weak, id](StreamTermination) {
        auto engine = weak.lock();
        if (!engine) return;
        std::optional<AsyncStream<CaptureState>::Continuation> removed;
        std::lock_guard inner(engine->d_->mutex);
        if (auto it = engine->d_->stateObservers.find(id); it != engine->d_->stateObservers.end()) {
            removed = std::move(it->second);
            engine->d_->stateObservers.erase(it);
        }
    });
    return std::move(made.stream);
}

void CaptureEngine::start() {
    CaptureSettings settings;
    {
        std::lock_guard lock(d_->mutex);
        if (d_->intentRunning()) return;
        d_->intent = CaptureIntent::running();
        settings = d_->settings;
    }
    if (auto* receiver = d_->receiver()) receiver->apply(settings);
    const PermissionStatus status = d_->source->permissionStatus();
    Deferred later;
    std::lock_guard lock(d_->mutex);
    d_->permission = status;
    // The condition monitor starts once the permission is known: its first condition would
    // otherwise be judged against the permission of before the start, and a granted start would
    // flash "blocked by permission" and start a poll for nothing.
    d_->monitorConditionsIfNeededLocked();
    d_->reconcileLocked(later);
}

void CaptureEngine::pause(PauseReason reason) {
    Deferred later;
    std::lock_guard lock(d_->mutex);
    if (std::holds_alternative<CaptureIntent::Stopped>(d_->intent.value)) return;
    d_->intent = CaptureIntent::paused(reason);
    d_->reconcileLocked(later);
}

void CaptureEngine::stop() {
    Deferred later;
    std::lock_guard lock(d_->mutex);
    d_->intent = CaptureIntent::stopped();
    if (d_->conditionTask) later.tasks.push_back(std::move(d_->conditionTask));
    d_->reconcileLocked(later);
}

void CaptureEngine::bind(std::shared_ptr<SettingsStore> store) {
    auto stream = std::make_shared<AsyncStream<AppSettings>>(store->updates());
    std::weak_ptr<CaptureEngine> weak = d_->self;
    auto task = std::make_unique<Task<void>>([weak, stream](std::stop_token token) {
        while (auto settings = stream->next(token)) {
            auto engine = weak.lock();
            if (!engine) return;
            engine->apply(settings->capture);
        }
    });
    Deferred later;
    std::lock_guard lock(d_->mutex);
    if (d_->settingsTask) later.tasks.push_back(std::move(d_->settingsTask));
    d_->settingsTask = std::move(task);
}

void CaptureEngine::apply(const CaptureSettings& settings) {
    {
        std::lock_guard lock(d_->mutex);
        d_->settings = settings;
    }
    if (auto* receiver = d_->receiver()) receiver->apply(settings);
    Deferred later;
    std::lock_guard lock(d_->mutex);
    d_->reconcileLocked(later);
}

CaptureCondition CaptureEngine::currentCondition() {
    std::lock_guard lock(d_->mutex);
    return d_->condition;
}

int64_t CaptureEngine::captureGeneration() {
    std::lock_guard lock(d_->mutex);
    return d_->captureGeneration;
}

}  // namespace daxel
