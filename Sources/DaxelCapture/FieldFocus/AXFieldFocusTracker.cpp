#include "DaxelCapture/FieldFocus/AXFieldFocusTrackerPrivate.hpp"

namespace daxel {

using Private = AXFieldFocusTracker::Private;
using Published = Private::Published;

bool liveContentDiffers(const FieldDescriptor& a, const FieldDescriptor& b) {
    return a.currentText != b.currentText || a.selectedText != b.selectedText || a.selectedRange != b.selectedRange ||
           a.label != b.label || a.inputType != b.inputType || a.placeholder != b.placeholder;
}

// MARK: Construction

AXFieldFocusTracker::AXFieldFocusTracker() = default;

AXFieldFocusTracker::~AXFieldFocusTracker() = default;

std::shared_ptr<AXFieldFocusTracker> AXFieldFocusTracker::make(std::shared_ptr<FieldFocusSystem> system,
                                                               AppSettings settings,
                                                               std::shared_ptr<SettingsStore> settingsStore,
                                                               FieldReadLimits limits,
                                                               CaptureExclusionPolicy exclusionPolicy,
                                                               FieldFocusTiming timing, const WallClock& clock,
                                                               Scheduler& scheduler) {
    std::shared_ptr<AXFieldFocusTracker> tracker(new AXFieldFocusTracker());
    tracker->d_ = std::make_unique<Private>(std::move(system), std::move(settings), std::move(settingsStore), limits,
                                            std::move(exclusionPolicy), timing, clock, scheduler);
    tracker->d_->self = tracker;
    return tracker;
}

// MARK: Publishing

void Private::storePublished(Published value, const std::vector<FieldFocusEvent>& events) {
    // One hold of the subscribers' lock: a subscriber registering meanwhile gets either the old
    // state and these events, or the new state alone.
    std::lock_guard lock(subscribersMutex);
    for (const auto& event : events)
        for (auto& [id, continuation] : subscribers) continuation.yield(event);
    if (auto* d = value.focusedDescriptor())
        replay = FieldFocusEvent::focused(*d);
    else if (auto* s = std::get_if<Published::Suppressed>(&value.value))
        replay = FieldFocusEvent::suppressed(s->reason);
    else
        replay = FieldFocusEvent::blurred();
    published = std::move(value);
}

void Private::setPublished(Published value) {
    if (value == published) return;
    const auto* old = published.focusedDescriptor();
    const auto* now = value.focusedDescriptor();
    if (old && now && old->id == now->id) {
        storePublished(std::move(value));
        return;
    }
    std::vector<FieldFocusEvent> events;
    if (old) events.push_back(FieldFocusEvent::blurred(old->id));
    if (auto* s = std::get_if<Published::Suppressed>(&value.value))
        events.push_back(FieldFocusEvent::suppressed(s->reason));
    else if (now)
        events.push_back(FieldFocusEvent::focused(*now));
    else if (std::holds_alternative<Published::Suppressed>(published.value))
        events.push_back(FieldFocusEvent::blurred());
    storePublished(std::move(value), events);
}

AsyncStream<FieldFocusEvent> AXFieldFocusTracker::events() {
    auto made = AsyncStream<FieldFocusEvent>::makeStream(BufferingPolicy::bufferingNewest(64));
    uint64_t id = 0;
    {
        std::lock_guard lock(d_->subscribersMutex);
        id = d_->nextSubscriber++;
        d_->subscribers.emplace(id, made.continuation);
        made.continuation.yield(d_->replay);
    }
    std::weak_ptr<AXFieldFocusTracker> weak = weak_from_this();
    made.continuation.onTermination([weak, id](StreamTermination) {
        auto tracker = weak.lock();
        if (!tracker) return;
        std::lock_guard lock(tracker->d_->subscribersMutex);
        tracker->d_->subscribers.erase(id);
    });
    return std::move(made.stream);
}

// MARK: Evaluation

void Private::scheduleEvaluate(double delay) {
    if (!running) return;
    const Instant now = scheduler.now();
    if (!evaluateRequestedAt) evaluateRequestedAt = now;
    const double elapsed = std::chrono::duration<double>(now - *evaluateRequestedAt).count();
    // A burst is bounded by the latency from its first request; a settle delay longer than that
    // bound (a space change, a tree just switched on) still takes its full time.
    const double bound = std::max(timing.maximumFocusLatency, delay);
    const double wait = std::max(0.0, std::min(delay, bound - elapsed));
    retire(evaluateTimer);
    const uint64_t ticket = ++evaluateTicket;
    evaluateTimer = after(wait, [ticket](Private& p) { p.fireEvaluate(ticket); });
}

void Private::fireEvaluate(uint64_t ticket) {
    Step step(*this);
    if (ticket != evaluateTicket || !evaluateRequestedAt) return;
    retire(evaluateTimer);
    evaluateRequestedAt.reset();
    evaluate();
}

void Private::evaluate() {
    if (!running) return;
    if (isAsleep || isLocked) {
        clearTracking();
        setPublished(Published::none());
        return;
    }
    if (!settings.fieldAssist.isEnabled) {
        detach();
        clearTracking();
        setPublished(Published::suppressed(FieldSuppressionReason::disabledGlobally()));
        return;
    }
    if (!system->isProcessTrusted()) {
        detach();
        clearTracking();
        setPublished(Published::suppressed(FieldSuppressionReason::accessibilityPermissionMissing()));
        return;
    }
    const auto app = system->frontmostApplication();
    if (!app) {
        detach();
        clearTracking();
        setPublished(Published::none());
        return;
    }
    if (auto reason = reader.appSuppression(app->identity, settings)) {
        detach();
        clearTracking();
        setPublished(Published::suppressed(*reason));
        return;
    }
    attach(*app);
    publishRead(focusedFieldRead(*app, FieldReadDetail::focus), app->processID, app->identity);
}

void Private::publishRead(const FieldReadResult& result, int32_t processID, const AppIdentity& app) {
    if (auto* field = result.as<FieldReadResult::Field>()) {
        adopt(field->candidate, processID, app);
    } else if (auto* suppressed = result.as<FieldReadResult::Suppressed>()) {
        // The app stays attached, so that leaving the field is noticed.
        clearTracking();
        setPublished(Published::suppressed(suppressed->reason));
    } else {
        clearTracking();
        setPublished(Published::none());
    }
}

FieldReadResult Private::focusedFieldRead(const FrontmostApplication& app, FieldReadDetail detail) {
    const auto application = system->applicationElement(app.processID);
    const auto screens = system->screenFrames();
    const Date now = clock.now();
    if (auto reason = reader.appSuppression(app.identity, settings)) return FieldReadResult::suppressed(*reason, false);
    const auto focused = application ? asFieldElement(application->element(AXAttribute::focusedUIElement)) : nullptr;
    const auto role = focused ? focused->fieldRole() : std::nullopt;
    if (!role) return FieldReadResult::nothing();
    return reader.describe(focused, *role, app.identity, application, settings, screens, detail, cache, now);
}

void Private::adopt(const FieldCandidate& candidate, int32_t processID, const AppIdentity& app) {
    const bool hidden = candidate.visibility == FieldVisibility::hidden;
    const auto* old = published.focusedDescriptor();
    if (tracked && tracked->processID == processID && tracked->element->isSameElement(*candidate.element) &&
        tracked->isVisible && !hidden && old) {
        const FieldDescriptor previous = *old;
        FieldDescriptor next = candidate.descriptor;
        next.id = previous.id;
        tracked->descriptor = next;
        tracked->clip = candidate.clip;
        std::vector<FieldFocusEvent> events;
        if (previous.frame && next.frame && differsByAPoint(*previous.frame, *next.frame))
            events.push_back(FieldFocusEvent::moved(previous.id, *next.frame));
        if (liveContentDiffers(previous, next)) events.push_back(FieldFocusEvent::updated(next));
        storePublished(Published::focused(next), events);
        resumePolling();
        return;
    }
    tracked = Tracked{processID, app, candidate.element, candidate.clip, candidate.descriptor, !hidden};
    setPublished(hidden ? Published::none() : Published::focused(candidate.descriptor));
    if (subscription) subscription->watch(candidate.element);
    resumePolling();
}

void Private::clearTracking() {
    tracked.reset();
    if (subscription) subscription->watch(nullptr);
    retire(pollTimer);
    polling = false;
    ++pollTicket;
    retire(updateTimer);
    ++updateTicket;
}

bool Private::isTerminal(const Tracked& field) const {
    return FieldDescriptorReader::isTerminalField(field.app, field.descriptor.subrole);
}

// MARK: Current field

std::optional<FieldDescriptor> AXFieldFocusTracker::currentField() {
    Private::Step step(*d_);
    auto& p = *d_;
    if (!p.settings.fieldAssist.isEnabled || p.isAsleep || p.isLocked || !p.system->isProcessTrusted())
        return std::nullopt;
    const auto app = p.system->frontmostApplication();
    if (!app || p.reader.appSuppression(app->identity, p.settings)) return std::nullopt;
    const auto result = p.focusedFieldRead(*app, FieldReadDetail::full);
    const auto* field = result.as<FieldReadResult::Field>();
    if (!field || field->candidate.visibility != FieldVisibility::visible) return std::nullopt;
    const auto& candidate = field->candidate;
    const auto* published = p.published.focusedDescriptor();
    if (p.tracked && p.tracked->isVisible && p.tracked->processID == app->processID &&
        p.tracked->element->isSameElement(*candidate.element) && published) {
        FieldDescriptor described = candidate.descriptor;
        described.id = published->id;
        return described;
    }
    if (!p.running) return candidate.descriptor;
    p.adopt(candidate, app->processID, app->identity);
    if (const auto* now = p.published.focusedDescriptor()) {
        FieldDescriptor described = candidate.descriptor;
        described.id = now->id;
        return described;
    }
    return std::nullopt;
}

// MARK: Settings and lifecycle

void Private::applySettings(const AppSettings& value) {
    if (value == settings) return;
    settings = value;
    cache.entries.clear();
    if (running) scheduleEvaluate(0);
}

void AXFieldFocusTracker::apply(const AppSettings& settings) {
    Private::Step step(*d_);
    d_->applySettings(settings);
}

void AXFieldFocusTracker::start() {
    uint64_t generation = 0;
    {
        Private::Step step(*d_);
        if (d_->running) return;
        d_->running = true;
        generation = ++d_->startGeneration;
    }
    // Read outside the actor; a stop meanwhile, or a stop and another start, ends this one.
    std::optional<AppSettings> current;
    std::shared_ptr<AsyncStream<AppSettings>> updates;
    if (d_->settingsStore) {
        current = d_->settingsStore->current();
        updates = std::make_shared<AsyncStream<AppSettings>>(d_->settingsStore->updates());
    }
    auto workspace = std::make_shared<AsyncStream<FieldWorkspaceEvent>>(d_->system->workspaceEvents());

    Private::Step step(*d_);
    auto& p = *d_;
    if (!p.running || p.startGeneration != generation) return;
    if (current) p.settings = *current;
    std::weak_ptr<AXFieldFocusTracker> weak = weak_from_this();
    if (updates)
        p.lifecycleTasks.push_back(std::make_unique<Task<void>>([weak, updates, generation](std::stop_token token) {
            while (auto value = updates->next(token)) {
                auto tracker = weak.lock();
                if (!tracker) continue;
                Private::Step inner(*tracker->d_);
                if (tracker->d_->startGeneration == generation) tracker->d_->applySettings(*value);
            }
        }));
    p.lifecycleTasks.push_back(std::make_unique<Task<void>>([weak, workspace, generation](std::stop_token token) {
        while (auto event = workspace->next(token)) {
            auto tracker = weak.lock();
            if (!tracker) continue;
            Private::Step inner(*tracker->d_);
            if (tracker->d_->startGeneration == generation) tracker->d_->handle(*event);
        }
    }));
    if (p.timing.focusWatchdogInterval) p.scheduleWatchdog(generation, 1);
    p.evaluate();
}

void AXFieldFocusTracker::stop() {
    Private::Step step(*d_);
    auto& p = *d_;
    if (!p.running) return;
    p.running = false;
    for (auto& task : p.lifecycleTasks) p.retire(task);
    p.lifecycleTasks.clear();
    p.retire(p.watchdogTimer);
    p.retire(p.evaluateTimer);
    ++p.evaluateTicket;
    p.evaluateRequestedAt.reset();
    p.retire(p.updateTimer);
    ++p.updateTicket;
    p.detach();
    p.clearTracking();
    p.setPublished(Published::none());
}

}  // namespace daxel
