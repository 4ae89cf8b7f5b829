#pragma once
// The system's speech recogniser as dictation uses it: authorisation, a recogniser per locale
// that runs on the device, and recognition tasks fed with live audio buffers that report partial
// and final transcripts.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DaxelDictation/Speech/Locale.hpp"
#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace daxel::dictation {

struct SpeechRecognitionResult {
    std::string transcript;
    bool isFinal = false;
};

/// A result, or (without one) the error that ended the recognition. Called on the recogniser's
/// own thread, never again after the final result or an error.
using RecognitionResultHandler =
    std::function<void(const std::optional<SpeechRecognitionResult>& result, const std::optional<std::string>& error)>;

class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    /// Queues one raw buffer (any format); returns at once.
    virtual void append(const teglo::PCMBuffer& buffer) = 0;
    /// No more audio: the recogniser reports its final result.
    virtual void endAudio() = 0;
    /// Stops recognising; the handler is not called again.
    virtual void cancel() = 0;
};

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual bool isAvailable() = 0;
    virtual bool supportsOnDeviceRecognition() = 0;
    /// Starts recognising audio appended to the task.
    virtual std::unique_ptr<SpeechRecognitionTask> start(RecognitionResultHandler handler) = 0;
};

class SpeechRecognition {
public:
    virtual ~SpeechRecognition() = default;
    virtual bool isAuthorized() = 0;
    /// Asks the user when they have not decided; whether recognition is authorised now.
    virtual bool requestAuthorization() = 0;
    /// None when the system has no recogniser for the locale.
    virtual std::shared_ptr<SpeechRecognizer> recognizer(const Locale& locale) = 0;
};

/// A recogniser driven by hand. Each task records what it is given; the test reports partial
/// and final results, or an error, through `current()`. With `finalOnEnd` set, ending the audio
/// answers that text as the final result at once.
class ScriptedSpeechRecognition final : public SpeechRecognition, public std::enable_shared_from_this<ScriptedSpeechRecognition> {
public:
    class Task;

    bool isAuthorized() override;
    bool requestAuthorization() override;
    std::shared_ptr<SpeechRecognizer> recognizer(const Locale& locale) override;

    /// Authorisation now, and what a request answers.
    void setAuthorization(bool authorized, bool grantsOnRequest);
    /// Languages ("en") that have an on-device recogniser; every other locale has none.
    void setLanguages(std::set<std::string> languages);
    void setFinalOnEnd(std::optional<std::string> text);

    /// The latest task started, or null.
    std::shared_ptr<Task> current();
    int authorizationRequests();
    int tasksStarted();

    class Task final : public SpeechRecognitionTask {
    public:
        Task(RecognitionResultHandler handler, std::optional<std::string> finalOnEnd);
        void append(const teglo::PCMBuffer& buffer) override;
        void endAudio() override;
        void cancel() override;

        /// Reports a result to the session unless the task has ended; false when it had.
        bool report(const std::string& transcript, bool isFinal);
        bool fail(const std::string& error);
        std::size_t buffersAppended();
        bool audioEnded();
        bool cancelled();

    private:
        bool deliver(const std::optional<SpeechRecognitionResult>& result, const std::optional<std::string>& error);

        std::mutex mutex_;
        RecognitionResultHandler handler_;
        std::optional<std::string> finalOnEnd_;
        std::size_t buffers_ = 0;
        bool ended_ = false;
        bool cancelled_ = false;
        bool done_ = false;
    };

private:
    std::mutex mutex_;
    bool authorized_ = true;
    bool grantsOnRequest_ = true;
    int requests_ = 0;
    int started_ = 0;
    std::set<std::string> languages_{"en"};
    std::optional<std::string> finalOnEnd_;
    std::shared_ptr<Task> current_;
};

}  // namespace daxel::dictation
