#include "DaxelDictation/DictationController.hpp"

#include <chrono>
#include <thread>

#include "DaxelCore/Dictation/DictationText.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelDictation/Speech/DictationError.hpp"

namespace daxel::dictation {

namespace {

MonotonicClock::Duration seconds(double s) {
    return std::chrono::duration_cast<MonotonicClock::Duration>(std::chrono::duration<double>(s));
}

template <class Case>
bool is(const DictationPhase& phase) {
    return std::holds_alternative<Case>(phase.value);
}

bool isReady(const SpeechModelState& state) { return std::holds_alternative<SpeechModelState::Ready>(state.value); }

}  // namespace

DictationController::DictationController(SettingsStore& settings, std::shared_ptr<TextInserter> inserter,
                                         std::shared_ptr<const WallClock> clock, DictationBackends backends)
    : settingsStore_(settings),
      inserter_(std::move(inserter)),
      clock_(std::move(clock)),
      backends_(std::move(backends)),
      scheduler_(*backends_.scheduler),
      monitor_(backends_.keyTap, scheduler_),
      recorder_(backends_.microphone),
      settings_(AppSettings::defaults().dictation) {
    monitor_.setOnPress([this] { keyPressed(); });
    monitor_.setOnRelease([this] { keyReleased(); });
}

DictationController::~DictationController() {
    {
        std::lock_guard lock(settingsTaskMutex_);
        settingsTask_.reset();
    }
    monitor_.stop();
    cancelNow();
    {
        std::lock_guard lock(tasksMutex_);
        closing_ = true;
    }
    waitForTasks();
    std::lock_guard lock(mutex_);
    maxTimer_.cancel();
    resetTimer_.cancel();
}

void DictationController::spawn(std::function<void()> body) {
    std::list<Task<void>> finished;  // joined after the lock
    std::lock_guard lock(tasksMutex_);
    if (closing_) return;
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        auto current = it++;
        if (current->isFinished()) finished.splice(finished.end(), tasks_, current);
    }
    tasks_.emplace_back([body = std::move(body)](std::stop_token) { body(); });
}

void DictationController::waitForTasks() {
    for (;;) {
        std::list<Task<void>> taken;
        {
            std::lock_guard lock(tasksMutex_);
            taken.swap(tasks_);
        }
        if (taken.empty()) return;
        for (auto& task : taken) task.value();
    }
}

// MARK: - Status

void DictationController::setStatusLocked(DictationPhase phase, float level, std::string partial) {
    status_ = DictationStatus{std::move(phase), level, std::move(partial)};
    statuses_.send(status_);
}

DictationStatus DictationController::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

DictationSettings DictationController::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

AsyncStream<DictationStatus> DictationController::statusUpdates() { return statuses_.stream(); }

AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>> DictationController::modelStateUpdates() {
    return modelStates_.stream();
}

void DictationController::play(const char* sound, bool playsSounds) {
    if (playsSounds && backends_.sounds) backends_.sounds->play(sound);
}

// MARK: - Settings

void DictationController::activate() {
    {
        std::lock_guard lock(settingsTaskMutex_);
        settingsTask_.reset();
    }
    const DictationSettings current = settingsStore_.current().dictation;
    {
        std::lock_guard lock(mutex_);
        settings_ = current;
    }
    follow(current);
    auto stream = std::make_shared<AsyncStream<AppSettings>>(settingsStore_.updates());
    std::lock_guard lock(settingsTaskMutex_);
    settingsTask_.emplace([this, stream](std::stop_token stop) {
        // A stream that ends leaves the last settings in force.
        while (auto next = stream->next(stop)) applySettings(next->dictation);
    });
}

void DictationController::applySettings(const DictationSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        if (settings == settings_) return;
        settings_ = settings;
    }
    follow(settings);
}

void DictationController::follow(const DictationSettings& settings) {
    // A dictation under way goes on when dictation stays enabled.
    if (settings.isEnabled) {
        monitor_.start(settings.key);
    } else {
        monitor_.stop();
        cancelNow();
    }
}

void DictationController::deactivate() {
    {
        std::lock_guard lock(settingsTaskMutex_);
        settingsTask_.reset();
    }
    monitor_.stop();
    cancelNow();
}

// MARK: - The key and the entry points

void DictationController::keyPressed() {
    bool toggleMode;
    {
        std::lock_guard lock(mutex_);
        toggleMode = settings_.mode == DictationMode::toggle;
        if (!toggleMode) {
            pressedAt_ = clock_->now();
            if (status_.phase.isActive()) return;
        }
    }
    if (toggleMode) {
        spawn([this] { toggleNow(); });
    } else {
        spawn([this] { begin(); });
    }
}

void DictationController::keyReleased() {
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (settings_.mode == DictationMode::toggle) return;
        const bool isShort = !pressedAt_ || clock_->now().secondsSince(*pressedAt_) < shortPressLimit;
        pressedAt_.reset();
        const bool preparing = is<DictationPhase::Preparing>(status_.phase);
        if (!preparing && !is<DictationPhase::Listening>(status_.phase)) return;
        if (!isShort && preparing) {
            finishWhenListening_ = true;
            return;
        }
        generation = generation_;
        if (!isShort) {
            spawn([this, generation] { finish(generation); });
            return;
        }
    }
    cancelNow();
}

void DictationController::toggle() {
    spawn([this] { toggleNow(); });
}

void DictationController::toggleNow() {
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (is<DictationPhase::Preparing>(status_.phase) || is<DictationPhase::Transcribing>(status_.phase)) return;
        if (!is<DictationPhase::Listening>(status_.phase)) generation = 0;
        else generation = generation_;
    }
    if (generation != 0) {
        finish(generation);
    } else {
        begin();
    }
}

void DictationController::cancel() { cancelNow(); }

void DictationController::cancelNow() {
    std::shared_ptr<SpeechSession> session;
    {
        std::lock_guard lock(mutex_);
        maxTimer_.cancel();
        recorder_.stop();
        session = std::move(session_);
        isStopping_ = false;
        finishWhenListening_ = false;
        ++generation_;
        setStatusLocked(DictationPhase::idle());
    }
    if (session) session->cancel();
}

// MARK: - A dictation

void DictationController::begin() {
    uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (status_.phase.isActive()) return;
        resetTimer_.cancel();
        isStopping_ = false;
        finishWhenListening_ = false;
        generation = ++generation_;
        target_.reset();
        setStatusLocked(DictationPhase::preparing());
    }
    std::optional<InsertionTarget> target;
    try {
        target = inserter_->captureTarget();
    } catch (...) {
        target.reset();  // no usable field
    }
    DictationSettings settings;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        target_ = target;
        settings = settings_;
    }
    const bool allowed = backends_.requestMicrophone ? backends_.requestMicrophone() : true;
    if (!allowed) return fail(generation, DictationError::microphoneDenied().message());

    SpeechEngineKind kind = settings.engine;
    if (kind == SpeechEngineKind::parakeet) {
        // An unready local model falls back to the system recogniser without a word.
        auto parakeet = backends_.engines.find(SpeechEngineKind::parakeet);
        if (parakeet != backends_.engines.end() && !isReady(parakeet->second->modelState())) kind = SpeechEngineKind::appleOnDevice;
    }
    auto found = backends_.engines.find(kind);
    if (found == backends_.engines.end() || !found->second) return fail(generation, noEngineMessage);
    const Locale locale = settings.languageCode ? Locale{*settings.languageCode} : Locale::current();

    std::shared_ptr<SpeechSession> session;
    try {
        session = found->second->makeSession(locale, [this, generation](const std::string& text) {
            spawn([this, generation, text] {
                std::lock_guard lock(mutex_);
                if (generation != generation_ || !is<DictationPhase::Listening>(status_.phase)) return;
                setStatusLocked(status_.phase, status_.level, text);
            });
        });
    } catch (...) {
        return fail(generation, localizedDescription(std::current_exception()));
    }

    bool finishNow = false;
    bool sounds = false;
    {
        std::unique_lock lock(mutex_);
        if (generation != generation_ || !is<DictationPhase::Preparing>(status_.phase)) {
            lock.unlock();
            session->cancel();
            return;
        }
        session_ = session;
        std::weak_ptr<SpeechSession> weakSession = session;
        recorder_.setOnBuffer([weakSession](const teglo::PCMBuffer& buffer) {
            if (auto s = weakSession.lock()) s->append(buffer);
        });
        recorder_.setOnLevel([this, generation](float level) {
            spawn([this, generation, level] {
                std::lock_guard lock(mutex_);
                if (generation != generation_ || !is<DictationPhase::Listening>(status_.phase)) return;
                setStatusLocked(status_.phase, level, status_.partial);
            });
        });
        try {
            recorder_.start();
        } catch (...) {
            auto failed = failLocked(localizedDescription(std::current_exception()));
            lock.unlock();
            if (failed) failed->cancel();
            return;
        }
        setStatusLocked(DictationPhase::listening());
        sounds = settings_.playsSounds;
        maxTimer_ = scheduler_.scheduleAfter(seconds(recordingLimit), [this, generation] {
            spawn([this, generation] { finish(generation); });
        });
        finishNow = std::exchange(finishWhenListening_, false);
    }
    play(startSound, sounds);
    if (finishNow) finish(generation);
}

void DictationController::finish(uint64_t generation) {
    std::shared_ptr<SpeechSession> session;
    std::vector<float> samples;
    bool sounds;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !is<DictationPhase::Listening>(status_.phase) || isStopping_ || !session_) return;
        isStopping_ = true;
        maxTimer_.cancel();
        samples = recorder_.stop();
        sounds = settings_.playsSounds;
        session = session_;
        setStatusLocked(DictationPhase::transcribing(), 0, status_.partial);
    }
    play(stopSound, sounds);
    std::string text;
    try {
        text = session->finish(samples);
    } catch (...) {
        return fail(generation, localizedDescription(std::current_exception()));
    }
    std::optional<InsertionTarget> target;
    bool tidies;
    bool keyWasTaken;
    {
        std::lock_guard lock(mutex_);
        // A cancel came while the text was on its way: the late answer is dropped.
        if (generation != generation_) return;
        session_.reset();
        tidies = settings_.tidiesText;
        keyWasTaken = settings_.key == DictationKey::fn;
        target = target_;
    }
    if (keyWasTaken && target) target = targetAfterTakenKey(*target);
    text = tidies ? DictationText::tidy(text, true) : std::string(Text::trimmingWhiteSpace(text));
    if (Text::trimmingSpacesAndTabs(text).empty()) return fail(generation, DictationError::nothingHeard().message());
    try {
        insert(text, target);
    } catch (...) {
        return fail(generation, localizedDescription(std::current_exception()));
    }
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
    setStatusLocked(DictationPhase::inserted());
    scheduleResetLocked(resetAfterInsertion);
}

InsertionTarget DictationController::targetAfterTakenKey(const InsertionTarget& pressed) {
    if (pressed.isEditable) return pressed;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::optional<InsertionTarget> now;
        try {
            now = inserter_->captureTarget();
        } catch (...) {
            now.reset();
        }
        if (now && now->app.processID == pressed.app.processID && now->isEditable) return *now;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pressed;
}

void DictationController::insert(const std::string& text, const std::optional<InsertionTarget>& target) {
    if (!target) throw DictationError::failed(noTargetMessage);
    const auto authorization = InsertionAuthorization::userConfirmed(text, *target, InsertionPlacement::atCaret,
                                                                     InsertionAuthorization::Trigger::dictation, clock_->now());
    InsertionOutcome outcome;
    try {
        outcome = inserter_->insert(text, *target, InsertionPlacement::atCaret, authorization);
    } catch (...) {
        if (backends_.pasteboard)
            backends_.pasteboard->replaceContents({{{desktop::PasteboardType::plainText, text}}});
        throw DictationError::failed(clipboardMessage);
    }
    // Every strategy failed and the inserter left the text on the clipboard itself: that is not
    // an insertion, and the clipboard already holds the text.
    if (std::holds_alternative<InsertionOutcome::CopiedToClipboard>(outcome.value)) throw DictationError::failed(clipboardMessage);
}

void DictationController::fail(uint64_t generation, const std::string& message) {
    std::shared_ptr<SpeechSession> session;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        session = failLocked(message);
    }
    if (session) session->cancel();
}

std::shared_ptr<SpeechSession> DictationController::failLocked(const std::string& message) {
    recorder_.stop();
    auto session = std::move(session_);
    maxTimer_.cancel();
    finishWhenListening_ = false;
    setStatusLocked(DictationPhase::failed(message));
    scheduleResetLocked(resetAfterFailure);
    return session;
}

void DictationController::scheduleResetLocked(double delay) {
    const uint64_t generation = generation_;
    resetTimer_ = scheduler_.scheduleAfter(seconds(delay), [this, generation] {
        spawn([this, generation] {
            std::lock_guard lock(mutex_);
            if (generation != generation_) return;
            if (!is<DictationPhase::Inserted>(status_.phase) && !is<DictationPhase::Failed>(status_.phase)) return;
            isStopping_ = false;
            setStatusLocked(DictationPhase::idle());
        });
    });
}

// MARK: - Models

SpeechModelState DictationController::modelState(SpeechEngineKind kind) {
    auto found = backends_.engines.find(kind);
    if (found == backends_.engines.end() || !found->second) return SpeechModelState::notDownloaded();
    return found->second->modelState();
}

void DictationController::prepare(SpeechEngineKind kind) {
    auto found = backends_.engines.find(kind);
    if (found == backends_.engines.end() || !found->second) return;
    auto engine = found->second;
    spawn([this, kind, engine] {
        modelStates_.send({kind, SpeechModelState::downloading(0)});
        try {
            engine->prepare([this, kind](double fraction) { modelStates_.send({kind, SpeechModelState::downloading(fraction)}); });
        } catch (...) {
            modelStates_.send({kind, SpeechModelState::failed(localizedDescription(std::current_exception()))});
            return;
        }
        modelStates_.send({kind, SpeechModelState::ready()});
    });
}

}  // namespace daxel::dictation
