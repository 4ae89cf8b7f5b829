#include "DaxelDictation/Speech/SpeechRecognition.hpp"

namespace daxel::dictation {

namespace {

class ScriptedRecognizer final : public SpeechRecognizer {
public:
    ScriptedRecognizer(std::shared_ptr<ScriptedSpeechRecognition> owner, std::function<std::shared_ptr<SpeechRecognitionTask>(
                                                                             RecognitionResultHandler)> start)
        : owner_(std::move(owner)), start_(std::move(start)) {}
    bool isAvailable() override { return true; }
    bool supportsOnDeviceRecognition() override { return true; }
    std::unique_ptr<SpeechRecognitionTask> start(RecognitionResultHandler handler) override {
        // The recogniser's task is the scripted one the test reaches through current().
        struct Forward final : SpeechRecognitionTask {
            std::shared_ptr<SpeechRecognitionTask> task;
            void append(const teglo::PCMBuffer& b) override { task->append(b); }
            void endAudio() override { task->endAudio(); }
            void cancel() override { task->cancel(); }
        };
        auto forward = std::make_unique<Forward>();
        forward->task = start_(std::move(handler));
        return forward;
    }

private:
    std::shared_ptr<ScriptedSpeechRecognition> owner_;
    std::function<std::shared_ptr<SpeechRecognitionTask>(RecognitionResultHandler)> start_;
};

}  // namespace

bool ScriptedSpeechRecognition::isAuthorized() {
    std::lock_guard lock(mutex_);
    return authorized_;
}

bool ScriptedSpeechRecognition::requestAuthorization() {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (grantsOnRequest_) authorized_ = true;
    return authorized_;
}

std::shared_ptr<SpeechRecognizer> ScriptedSpeechRecognition::recognizer(const Locale& locale) {
    {
        std::lock_guard lock(mutex_);
        if (!languages_.contains(locale.languageCode())) return nullptr;
    }
    auto self = shared_from_this();
    return std::make_shared<ScriptedRecognizer>(self, [self](RecognitionResultHandler handler) {
        std::lock_guard lock(self->mutex_);
        ++self->started_;
        self->current_ = std::make_shared<Task>(std::move(handler), self->finalOnEnd_);
        return std::static_pointer_cast<SpeechRecognitionTask>(self->current_);
    });
}

void ScriptedSpeechRecognition::setAuthorization(bool authorized, bool grantsOnRequest) {
    std::lock_guard lock(mutex_);
    authorized_ = authorized;
    grantsOnRequest_ = grantsOnRequest;
}

void ScriptedSpeechRecognition::setLanguages(std::set<std::string> languages) {
    std::lock_guard lock(mutex_);
    languages_ = std::move(languages);
}

void ScriptedSpeechRecognition::setFinalOnEnd(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    finalOnEnd_ = std::move(text);
}

std::shared_ptr<ScriptedSpeechRecognition::Task> ScriptedSpeechRecognition::current() {
    std::lock_guard lock(mutex_);
    return current_;
}

int ScriptedSpeechRecognition::authorizationRequests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

int ScriptedSpeechRecognition::tasksStarted() {
    std::lock_guard lock(mutex_);
    return started_;
}

ScriptedSpeechRecognition::Task::Task(RecognitionResultHandler handler, std::optional<std::string> finalOnEnd)
    : handler_(std::move(handler)), finalOnEnd_(std::move(finalOnEnd)) {}

void ScriptedSpeechRecognition::Task::append(const teglo::PCMBuffer&) {
    std::lock_guard lock(mutex_);
    ++buffers_;
}

void ScriptedSpeechRecognition::Task::endAudio() {
    std::optional<std::string> final;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        final = finalOnEnd_;
    }
    if (final) report(*final, true);
}

void ScriptedSpeechRecognition::Task::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = done_ = true;
}

bool ScriptedSpeechRecognition::Task::report(const std::string& transcript, bool isFinal) {
    return deliver(SpeechRecognitionResult{transcript, isFinal}, std::nullopt);
}

bool ScriptedSpeechRecognition::Task::fail(const std::string& error) { return deliver(std::nullopt, error); }

bool ScriptedSpeechRecognition::Task::deliver(const std::optional<SpeechRecognitionResult>& result,
                                              const std::optional<std::string>& error) {
    RecognitionResultHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        if (!result || result->isFinal) done_ = true;
        handler = handler_;
    }
    handler(result, error);
    return true;
}

std::size_t ScriptedSpeechRecognition::Task::buffersAppended() {
    std::lock_guard lock(mutex_);
    return buffers_;
}
bool ScriptedSpeechRecognition::Task::audioEnded() {
    std::lock_guard lock(mutex_);
    return ended_;
}
bool ScriptedSpeechRecognition::Task::cancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

}  // namespace daxel::dictation
