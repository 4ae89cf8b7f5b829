#pragma once
// The scripted desktop for the field tracker's tests: the field focus system over it, field
// elements by node id, and fixture pieces for forms.

#include "CaptureTestSupport.hpp"
#include "DaxelCapture/FieldFocus/SystemFieldFocusSystem.hpp"
#include "DaxelCore/Support/Task.hpp"

#include <utility>

namespace daxel::fieldtest {

struct FieldDesk : capturetest::Desk {
    explicit FieldDesk(const std::string& fixture) : Desk(fixture) {
        fields = std::make_shared<SystemFieldFocusSystem>(system);
    }
    FieldElementPointer field(const std::string& id) const { return asFieldElement(element(id)); }
    std::shared_ptr<SystemFieldFocusSystem> fields;
};

/// Consumes a stream on a task of its own and keeps what arrived; act on the desk inside
/// `scheduler.settle` or `advance` so that the task has taken everything before looking.
template <class T>
class Collector {
public:
    /// Moments are counted in seconds from `origin`.
    Collector(VirtualScheduler& scheduler, AsyncStream<T> stream, MonotonicClock::Instant origin = {})
        : scheduler_(scheduler), origin_(origin) {
        auto shared = std::make_shared<AsyncStream<T>>(std::move(stream));
        scheduler.settle([&] {
            task_ = std::make_unique<Task<void>>([this, shared](std::stop_token token) {
                while (auto v = shared->next(token)) {
                    std::lock_guard lock(mutex_);
                    values_.push_back(std::move(*v));
                    moments_.push_back(std::chrono::duration<double>(scheduler_.now() - origin_).count());
                }
                std::lock_guard lock(mutex_);
                ended_ = true;
            });
        });
    }
    ~Collector() { stop(); }
    /// Drops the stream, as a consumer that goes away.
    void stop() { task_.reset(); }
    std::vector<T> values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    /// The moments at which the values arrived.
    std::vector<double> moments() const {
        std::lock_guard lock(mutex_);
        return moments_;
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    VirtualScheduler& scheduler_;
    MonotonicClock::Instant origin_;
    mutable std::mutex mutex_;
    std::vector<T> values_;
    std::vector<double> moments_;
    bool ended_ = false;
    std::unique_ptr<Task<void>> task_;
};

/// One application with the given tree under its application element.
inline std::string app(int pid, const std::string& bundleID, const std::string& name, const std::string& tree,
                       const std::string& extra = "") {
    return R"({"pid": )" + std::to_string(pid) + R"(, "bundleID": ")" + bundleID + R"(", "name": ")" + name + R"(", )" +
           extra + R"("tree": )" + tree + "}";
}

inline std::string desktopOf(const std::string& apps, int frontmost, const std::string& extra = "") {
    return R"({"trusted": true, "frontmost": )" + std::to_string(frontmost) +
           R"(, "screens": [[0, 0, 1440, 900]], )" + extra + R"("apps": [)" + apps + "]}";
}

}  // namespace daxel::fieldtest

#include "DaxelCapture/FieldFocus/AXFieldFocusTracker.hpp"

namespace daxel::fieldtest {

/// Settings in memory: the current value, changes, and a stream of every value from now on.
class MemorySettingsStore final : public SettingsStore {
public:
    AppSettings current() override {
        if (beforeCurrent) std::exchange(beforeCurrent, nullptr)();
        std::lock_guard lock(mutex_);
        return settings_;
    }
    AppSettings update(const std::function<void(AppSettings&)>& change) override {
        std::lock_guard lock(mutex_);
        change(settings_);
        for (auto& c : continuations_) c.yield(settings_);
        return settings_;
    }
    AsyncStream<AppSettings> updates() override {
        auto made = AsyncStream<AppSettings>::makeStream(BufferingPolicy::bufferingNewest(8));
        std::lock_guard lock(mutex_);
        made.continuation.yield(settings_);
        continuations_.push_back(made.continuation);
        return std::move(made.stream);
    }
    /// Runs once inside the next current(), as if the store were slow to answer.
    std::function<void()> beforeCurrent;

private:
    std::mutex mutex_;
    AppSettings settings_;
    std::vector<AsyncStream<AppSettings>::Continuation> continuations_;
};

/// The tracker over a fixture, with one subscriber from the start and events written as text:
/// "focused Name #1", "moved #1 130,150", "updated #1 Ada L", "blurred #1", "blurred -",
/// "suppressed secureField", where #n numbers the field ids in order of appearance.
struct TrackerRig {
    explicit TrackerRig(const std::string& fixture = capturetest::Desk::fixtureFile("fields.json"),
                        FieldFocusTiming timing = FieldFocusTiming::standard)
        : desk(fixture) {
        store = std::make_shared<MemorySettingsStore>();
        tracker = AXFieldFocusTracker::make(desk.fields, AppSettings{}, store, FieldReadLimits::standard,
                                            CaptureExclusionPolicy{}, timing, desk.desktop->wallClock(), desk.scheduler);
        events = std::make_unique<Collector<FieldFocusEvent>>(desk.scheduler, tracker->events(), desk.origin);
    }
    ~TrackerRig() {
        desk.scheduler.settle([&] {
            tracker->stop();
            events.reset();
        });
    }
    void start() {
        desk.scheduler.settle([&] { tracker->start(); });
    }
    void stop() {
        desk.scheduler.settle([&] { tracker->stop(); });
    }
    std::optional<FieldDescriptor> current() {
        std::optional<FieldDescriptor> out;
        desk.scheduler.settle([&] { out = tracker->currentField(); });
        return out;
    }
    void script(const std::string& steps) { desk.desktop->load(JSONValue::parse(R"({"timeline": )" + steps + "}")); }
    void advance(double seconds) { desk.advance(seconds); }
    void advanceTo(double elapsed) { desk.advance(elapsed - desk.elapsed()); }

    std::string name(const TypedID<FieldDescriptor>& id) {
        auto it = std::find(ids.begin(), ids.end(), id.rawValue);
        if (it == ids.end()) {
            ids.push_back(id.rawValue);
            return "#" + std::to_string(ids.size());
        }
        return "#" + std::to_string(it - ids.begin() + 1);
    }
    std::string text(const FieldFocusEvent& e) {
        if (auto* f = e.as<FieldFocusEvent::Focused>()) return "focused " + f->field.label.value_or("-") + " " + name(f->field.id);
        if (auto* m = e.as<FieldFocusEvent::Moved>()) {
            auto n = [](double v) { return std::to_string(static_cast<long>(std::lround(v))); };
            return "moved " + name(m->fieldID) + " " + n(m->frame.x) + "," + n(m->frame.y);
        }
        if (auto* u = e.as<FieldFocusEvent::Updated>()) return "updated " + name(u->field.id) + " " + u->field.currentText.value_or("-");
        if (auto* b = e.as<FieldFocusEvent::Blurred>()) return "blurred " + (b->fieldID ? name(*b->fieldID) : "-");
        auto& reason = e.as<FieldFocusEvent::Suppressed>()->reason;
        return "suppressed " + std::visit([](const auto& c) { return std::string(std::decay_t<decltype(c)>::caseName); }, reason.value);
    }
    /// Every event so far as text.
    std::vector<std::string> log() {
        std::vector<std::string> out;
        for (const auto& e : events->values()) out.push_back(text(e));
        return out;
    }
    /// The events that arrived at or after `from` seconds.
    std::vector<std::string> logSince(double from) {
        std::vector<std::string> out;
        const auto values = events->values();
        const auto moments = events->moments();
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string t = text(values[i]);
            if (moments[i] >= from - 1e-9) out.push_back(t);
        }
        return out;
    }
    /// Moments (seconds from the start) of the events whose text begins with `prefix`.
    std::vector<double> momentsOf(const std::string& prefix) {
        std::vector<double> out;
        const auto values = events->values();
        const auto moments = events->moments();
        for (size_t i = 0; i < values.size(); ++i)
            if (text(values[i]).starts_with(prefix)) out.push_back(moments[i]);
        return out;
    }
    /// Moments at which an application's focused element was read (one per evaluation).
    std::vector<double> evaluations() {
        std::vector<double> out;
        for (auto moment : desk.desktop->readMoments("AXFocusedUIElement"))
            out.push_back(std::chrono::duration<double>(moment - desk.origin).count());
        return out;
    }

    FieldDesk desk;
    std::shared_ptr<MemorySettingsStore> store;
    std::shared_ptr<AXFieldFocusTracker> tracker;
    std::unique_ptr<Collector<FieldFocusEvent>> events;
    std::vector<std::string> ids;
};

inline FieldFocusTiming withoutWatchdog() {
    FieldFocusTiming t = FieldFocusTiming::standard;
    t.focusWatchdogInterval.reset();
    return t;
}

}  // namespace daxel::fieldtest
