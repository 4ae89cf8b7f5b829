#pragma once
// The system recogniser as a dictation engine: always ready, nothing to download; each session
// is one recognition task fed with the live microphone buffers, reporting partial text, and
// answering its final transcript once.

#include <memory>
#include <mutex>
#include <optional>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelDictation/Speech/SpeechEngine.hpp"
#include "DaxelDictation/Speech/SpeechRecognition.hpp"

namespace daxel::dictation {

class AppleSpeechEngine final : public SpeechEngine {
public:
    /// How long after the end of the audio a session waits for its final result.
    static constexpr double finalResultDeadline = 6.0;

    AppleSpeechEngine(SpeechEngineKind kind, std::shared_ptr<SpeechRecognition> recognition, Scheduler& scheduler)
        : kind_(kind), recognition_(std::move(recognition)), scheduler_(scheduler) {}

    SpeechEngineKind kind() const override { return kind_; }
    SpeechModelState modelState() override { return SpeechModelState::ready(); }
    void prepare(const ProgressHandler& progress) override;
    /// Throws speechDenied when recognition is not authorised, speechUnavailable when the device
    /// cannot recognise the locale on its own.
    std::shared_ptr<SpeechSession> makeSession(const Locale& locale, PartialHandler onPartial) override;

    static bool requestAuthorization(SpeechRecognition& recognition);

private:
    SpeechEngineKind kind_;
    std::shared_ptr<SpeechRecognition> recognition_;
    Scheduler& scheduler_;
};

class AppleSpeechSession final : public SpeechSession, public std::enable_shared_from_this<AppleSpeechSession> {
public:
    /// Starts recognition on the recogniser.
    static std::shared_ptr<AppleSpeechSession> make(SpeechRecognizer& recognizer, Scheduler& scheduler,
                                                    PartialHandler onPartial);

    void append(const teglo::PCMBuffer& buffer) override;
    /// The first of: the final result, the latest partial after an error or after 6 s, or the
    /// empty text of a cancel.
    std::string finish(const std::vector<float>& samples) override;
    void cancel() override;

private:
    AppleSpeechSession(Scheduler& scheduler, PartialHandler onPartial);
    void handle(const std::optional<SpeechRecognitionResult>& result, const std::optional<std::string>& error);
    void complete(std::string text);

    Scheduler& scheduler_;
    PartialHandler onPartial_;
    std::unique_ptr<SpeechRecognitionTask> task_;  // set once, in make()
    std::mutex mutex_;
    std::string latest_;
    bool finished_ = false;
    /// Holds the one answer; the waiting finish takes it.
    AsyncStream<std::string>::Made answer_ = AsyncStream<std::string>::makeStream();
    TimerHandle deadline_;
};

}  // namespace daxel::dictation
