#include "DaxelDictation/Speech/AppleSpeechEngine.hpp"

#include <chrono>

#include "DaxelDictation/Speech/DictationError.hpp"

namespace daxel::dictation {

void AppleSpeechEngine::prepare(const ProgressHandler& progress) {
    if (progress) progress(1.0);
}

bool AppleSpeechEngine::requestAuthorization(SpeechRecognition& recognition) {
    if (recognition.isAuthorized()) return true;
    return recognition.requestAuthorization();
}

std::shared_ptr<SpeechSession> AppleSpeechEngine::makeSession(const Locale& locale, PartialHandler onPartial) {
    if (!requestAuthorization(*recognition_)) throw DictationError::speechDenied();
    auto recognizer = recognition_->recognizer(locale);
    if (!recognizer || !recognizer->isAvailable() || !recognizer->supportsOnDeviceRecognition())
        throw DictationError::speechUnavailable(locale.displayName());
    return AppleSpeechSession::make(*recognizer, scheduler_, std::move(onPartial));
}

AppleSpeechSession::AppleSpeechSession(Scheduler& scheduler, PartialHandler onPartial)
    : scheduler_(scheduler), onPartial_(std::move(onPartial)) {}

std::shared_ptr<AppleSpeechSession> AppleSpeechSession::make(SpeechRecognizer& recognizer, Scheduler& scheduler,
                                                             PartialHandler onPartial) {
    std::shared_ptr<AppleSpeechSession> session(new AppleSpeechSession(scheduler, std::move(onPartial)));
    std::weak_ptr<AppleSpeechSession> weak = session;
    auto task = recognizer.start([weak](const std::optional<SpeechRecognitionResult>& result,
                                        const std::optional<std::string>& error) {
        if (auto self = weak.lock()) self->handle(result, error);
    });
    std::lock_guard lock(session->mutex_);
    session->task_ = std::move(task);
    return session;
}

void AppleSpeechSession::handle(const std::optional<SpeechRecognitionResult>& result, const std::optional<std::string>&) {
    if (result) {
        {
            std::lock_guard lock(mutex_);
            latest_ = result->transcript;
        }
        if (onPartial_) onPartial_(result->transcript);
        if (result->isFinal) complete(result->transcript);
        return;
    }
    // A recognition error is never thrown: whatever was heard so far is the answer.
    std::string latest;
    {
        std::lock_guard lock(mutex_);
        latest = latest_;
    }
    complete(std::move(latest));
}

void AppleSpeechSession::complete(std::string text) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
    }
    answer_.continuation.yield(std::move(text));
    answer_.continuation.finish();
}

void AppleSpeechSession::append(const teglo::PCMBuffer& buffer) {
    SpeechRecognitionTask* task;
    {
        std::lock_guard lock(mutex_);
        task = task_.get();
    }
    if (task) task->append(buffer);
}

std::string AppleSpeechSession::finish(const std::vector<float>&) {
    SpeechRecognitionTask* task;
    {
        std::lock_guard lock(mutex_);
        task = task_.get();
    }
    if (task) task->endAudio();
    {
        std::lock_guard lock(mutex_);
        if (!finished_ && !deadline_.isPending()) {
            std::weak_ptr<AppleSpeechSession> weak = weak_from_this();
            const auto delay = std::chrono::duration<double>(AppleSpeechEngine::finalResultDeadline);
            deadline_ = scheduler_.scheduleAfter(std::chrono::duration_cast<MonotonicClock::Duration>(delay), [weak] {
                auto self = weak.lock();
                if (!self) return;
                std::string latest;
                {
                    std::lock_guard lock(self->mutex_);
                    latest = self->latest_;
                }
                self->complete(std::move(latest));
            });
        }
    }
    // A second finish finds the answer taken and gets the latest transcript.
    if (auto answer = answer_.stream.next()) return *answer;
    std::lock_guard lock(mutex_);
    return latest_;
}

void AppleSpeechSession::cancel() {
    SpeechRecognitionTask* task;
    {
        std::lock_guard lock(mutex_);
        task = task_.get();
    }
    if (task) task->cancel();
    complete("");
}

}  // namespace daxel::dictation
