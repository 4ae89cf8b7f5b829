#pragma once
// The spine of dictation: watches the dictation key, records the microphone, opens a session on
// one of the two speech engines, tidies the recognised text and types it at the caret of the
// field that had focus when the dictation began; when typing fails the text is left on the
// clipboard. Publishes the dictation's status and the speech models' states as streams.
//
// State lives behind one mutex that is never held across capturing the target, making a
// session, finishing one or inserting; after each of those waits the phase and the dictation's
// generation are read again, and a step of a dictation that has since been cancelled or replaced
// touches nothing. The entry points return at once: beginning and finishing run on tasks, and
// the time limits on the scheduler.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "DaxelCore/Dictation/DictationControlling.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/TextInserter.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelDictation/Audio/MicrophoneRecorder.hpp"
#include "DaxelDictation/Broadcaster.hpp"
#include "DaxelDictation/Keys/DictationKeyMonitor.hpp"
#include "DaxelDictation/Speech/SpeechEngine.hpp"
#include "DaxelPlatform/Desktop/Pasteboard.hpp"
#include "DaxelPlatform/Sounds/SystemSounds.hpp"

namespace daxel::dictation {

/// The platform backends the controller works over.
struct DictationBackends {
    Scheduler* scheduler = nullptr;
    std::shared_ptr<desktop::KeyEventTap> keyTap;
    std::shared_ptr<teglo::AudioInput> microphone;
    /// The engines by kind, fixed for the controller's life.
    std::map<SpeechEngineKind, std::shared_ptr<SpeechEngine>> engines;
    desktop::Pasteboard* pasteboard = nullptr;
    std::shared_ptr<platform::SystemSounds> sounds;
    /// Whether the microphone may be recorded, asking the user when they have not decided.
    /// Absent: always (Linux asks nothing).
    std::function<bool()> requestMicrophone;
};

class DictationController final : public DictationControlling {
public:
    static constexpr double shortPressLimit = 0.3;
    static constexpr double recordingLimit = 120;
    static constexpr double resetAfterInsertion = 1.2;
    static constexpr double resetAfterFailure = 3.5;
    static constexpr const char* startSound = "Pop";
    static constexpr const char* stopSound = "Tink";
    static constexpr const char* noEngineMessage = "No speech engine.";
    static constexpr const char* noTargetMessage = "Click into a text field first.";
    static constexpr const char* clipboardMessage = "Couldn't type into that field. The text is on your clipboard.";

    DictationController(SettingsStore& settings, std::shared_ptr<TextInserter> inserter,
                        std::shared_ptr<const WallClock> clock, DictationBackends backends);
    /// Stops the key monitor and the settings task and waits for the dictation's tasks.
    ~DictationController() override;
    DictationController(const DictationController&) = delete;
    DictationController& operator=(const DictationController&) = delete;

    void activate() override;
    void deactivate() override;
    AsyncStream<DictationStatus> statusUpdates() override;
    void toggle() override;
    void cancel() override;
    SpeechModelState modelState(SpeechEngineKind kind) override;
    void prepare(SpeechEngineKind kind) override;
    AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>> modelStateUpdates() override;

    DictationStatus status() const;
    DictationSettings settings() const;
    DictationKeyMonitor& keyMonitor() { return monitor_; }
    /// Waits until every task the controller has started so far has ended.
    void waitForTasks();

private:
    void keyPressed();
    void keyReleased();
    void toggleNow();
    void begin();
    void finish(uint64_t generation);
    void insert(const std::string& text, const std::optional<InsertionTarget>& target);
    /// Menu is taken by a grab while it is held: the focused application loses the keyboard
    /// focus to it, so the target read at the press may hold the application without its field,
    /// which comes back a moment after the release. Such a target is read again, for up to a
    /// second, until that application has an editable field focused; otherwise it stays.
    InsertionTarget targetAfterTakenKey(const InsertionTarget& pressed);
    void fail(uint64_t generation, const std::string& message);
    /// Under the lock; answers the session to cancel once the lock is released.
    std::shared_ptr<SpeechSession> failLocked(const std::string& message);
    void cancelNow();
    void scheduleResetLocked(double seconds);
    void setStatusLocked(DictationPhase phase, float level = 0, std::string partial = {});
    void applySettings(const DictationSettings& settings);
    /// Listens for the key when dictation is enabled, else stops listening and cancels.
    void follow(const DictationSettings& settings);
    void play(const char* sound, bool playsSounds);
    void spawn(std::function<void()> body);

    SettingsStore& settingsStore_;
    std::shared_ptr<TextInserter> inserter_;
    std::shared_ptr<const WallClock> clock_;
    DictationBackends backends_;
    Scheduler& scheduler_;
    DictationKeyMonitor monitor_;
    MicrophoneRecorder recorder_;
    Broadcaster<DictationStatus> statuses_;
    Broadcaster<std::pair<SpeechEngineKind, SpeechModelState>> modelStates_;

    mutable std::mutex mutex_;
    DictationSettings settings_;
    DictationStatus status_;
    std::shared_ptr<SpeechSession> session_;
    std::optional<InsertionTarget> target_;
    std::optional<Date> pressedAt_;
    bool isStopping_ = false;
    /// Moves on with every begin and cancel; a step of an older dictation touches nothing.
    uint64_t generation_ = 0;
    /// A long release arrived while preparing: finish as soon as the dictation listens.
    bool finishWhenListening_ = false;
    TimerHandle maxTimer_;
    TimerHandle resetTimer_;

    std::mutex settingsTaskMutex_;
    std::optional<Task<void>> settingsTask_;

    std::mutex tasksMutex_;
    std::list<Task<void>> tasks_;
    bool closing_ = false;
};

}  // namespace daxel::dictation
