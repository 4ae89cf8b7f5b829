#pragma once
// The controller on scripted backends and virtual time: the insertion issue's scripted desk
// (Notes with an empty field "f" frontmost) with the real inserter, a scripted key tap,
// microphone and system recogniser, and a collector that keeps every status the controller
// sends. Every step runs inside the scheduler's settle or advance, so the controller's tasks
// have done their part when it returns.

#include <gtest/gtest.h>

#include <mutex>

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelDictation/DictationController.hpp"
#include "DaxelDictation/Speech/AppleSpeechEngine.hpp"
#include "DaxelInsertionTests/ScriptedInsertionDesk.hpp"

namespace daxel::dictation::testing {

using insertion::testing::application;
using insertion::testing::textField;

/// Settings in memory, with a stream of every value from the current one on.
class MemorySettings final : public SettingsStore {
public:
    explicit MemorySettings(AppSettings settings) : settings_(std::move(settings)) {}
    AppSettings current() override {
        std::lock_guard lock(mutex_);
        return settings_;
    }
    AppSettings update(const std::function<void(AppSettings&)>& change) override {
        std::lock_guard lock(mutex_);
        change(settings_);
        subscribers_.yield(settings_);
        return settings_;
    }
    AsyncStream<AppSettings> updates() override {
        std::lock_guard lock(mutex_);
        return subscribers_.subscribe(settings_);
    }

private:
    std::mutex mutex_;
    AppSettings settings_;
    AsyncStreamBroadcaster<AppSettings> subscribers_{BufferingPolicy::unbounded()};
};

inline std::string phaseName(const DictationPhase& phase) {
    return std::visit(
        [](const auto& c) -> std::string {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, DictationPhase::Idle>) return "idle";
            if constexpr (std::is_same_v<C, DictationPhase::Preparing>) return "preparing";
            if constexpr (std::is_same_v<C, DictationPhase::Listening>) return "listening";
            if constexpr (std::is_same_v<C, DictationPhase::Transcribing>) return "transcribing";
            if constexpr (std::is_same_v<C, DictationPhase::Inserted>) return "inserted";
            if constexpr (std::is_same_v<C, DictationPhase::Failed>) return "failed: " + c.message;
        },
        phase.value);
}

inline MonotonicClock::Duration seconds(double s) {
    return std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(s));
}

/// Keeps every value of a stream, read on a thread of its own. Make it within the scheduler's
/// settle, so that its reader waits in the stream before values come.
template <class T>
class Collector {
public:
    explicit Collector(AsyncStream<T> stream)
        : stream_(std::make_shared<AsyncStream<T>>(std::move(stream))), reader_([this](std::stop_token stop) {
              while (auto value = stream_->next(stop)) {
                  std::lock_guard lock(mutex_);
                  values_.push_back(*value);
              }
          }) {}
    std::vector<T> values() {
        std::lock_guard lock(mutex_);
        return values_;
    }
    /// The values since the last call.
    std::vector<T> take() {
        std::lock_guard lock(mutex_);
        std::vector<T> out(values_.begin() + static_cast<std::ptrdiff_t>(taken_), values_.end());
        taken_ = values_.size();
        return out;
    }

private:
    std::shared_ptr<AsyncStream<T>> stream_;
    std::mutex mutex_;
    std::vector<T> values_;
    std::size_t taken_ = 0;
    Task<void> reader_;
};

inline DictationSettings testSettings() {
    DictationSettings s = AppSettings::defaults().dictation;
    s.key = DictationKey::rightOption;
    return s;
}

struct Rig {
    insertion::testing::Desk desk;
    std::shared_ptr<desktop::ScriptedKeyEventTap> tap = std::make_shared<desktop::ScriptedKeyEventTap>();
    std::shared_ptr<teglo::ScriptedAudioInput> mic = std::make_shared<teglo::ScriptedAudioInput>();
    std::shared_ptr<ScriptedSpeechRecognition> speech = std::make_shared<ScriptedSpeechRecognition>();
    std::shared_ptr<platform::RecordingSounds> sounds = std::make_shared<platform::RecordingSounds>();
    std::unique_ptr<MemorySettings> store;
    std::unique_ptr<DictationController> controller;
    std::unique_ptr<Collector<DictationStatus>> statuses;
    bool microphoneAllowed = true;

    explicit Rig(DictationSettings settings = testSettings(), std::vector<JSONValue> apps = {notes()},
                 std::function<void(DictationBackends&)> adjust = {}, int32_t frontmost = 101,
                 std::shared_ptr<const WallClock> clock = nullptr)
        : desk(std::move(apps), frontmost) {
        desk.scheduler.setFollowsWokenThreads(true);
        AppSettings all = AppSettings::defaults();
        all.dictation = settings;
        store = std::make_unique<MemorySettings>(all);
        speech->setFinalOnEnd("hello   world");
        DictationBackends b;
        b.scheduler = &desk.scheduler;
        b.keyTap = tap;
        b.microphone = mic;
        b.engines[SpeechEngineKind::appleOnDevice] =
            std::make_shared<AppleSpeechEngine>(SpeechEngineKind::appleOnDevice, speech, desk.scheduler);
        b.pasteboard = &desk.pasteboard;
        b.sounds = sounds;
        b.requestMicrophone = [this] { return microphoneAllowed; };
        if (adjust) adjust(b);
        if (!clock) clock = std::make_shared<insertion::testing::ForwardingClock>(desk.desktop.wallClock());
        controller = std::make_unique<DictationController>(*store, desk.inserter, std::move(clock), std::move(b));
        // Made within a settle, the collector's reader waits for values before this goes on.
        settle([&] { statuses = std::make_unique<Collector<DictationStatus>>(controller->statusUpdates()); });
        settle([&] { controller->activate(); });
        statuses->take();
    }
    ~Rig() {
        settle([&] { controller->deactivate(); });
        controller->waitForTasks();
        controller.reset();
    }

    static JSONValue notes() { return application(101, "vud.apple.Notes", "Notes", {textField("f", "", 0, 0)}); }

    void settle(const std::function<void()>& block) { desk.scheduler.settle(block); }
    void wait(double s) { desk.scheduler.advance(seconds(s)); }
    uint16_t code() { return keyCode(controller->settings().key); }
    void press() {
        settle([&] { tap->send({desktop::KeyTapEventType::flagsChanged, code(), DictationKeyMonitor::flag(controller->settings().key)}); });
    }
    void release() { settle([&] { tap->send({desktop::KeyTapEventType::flagsChanged, code(), 0}); }); }
    /// A push-to-talk dictation: press, hold, release.
    void hold(double s) {
        press();
        wait(s);
        release();
    }
    void speak(const std::string& partial) {
        settle([&] { speech->current()->report(partial, false); });
    }
    void sound(float value, uint32_t frames = 2048) {
        settle([&] { mic->send(mic->buffer(std::vector<float>(frames, value))); });
    }
    void update(const std::function<void(DictationSettings&)>& change) {
        settle([&] { store->update([&](AppSettings& s) { change(s.dictation); }); });
    }

    /// The phases sent since the last call, repeats of the same phase folded.
    std::vector<std::string> phases() {
        std::vector<std::string> out;
        for (const auto& s : statuses->take()) {
            auto name = phaseName(s.phase);
            if (out.empty() || out.back() != name) out.push_back(name);
        }
        return out;
    }
    std::string field() { return desk.value("f"); }
    std::optional<std::string> clipboard() { return desk.pasteboard.plainText(); }
};

}  // namespace daxel::dictation::testing
