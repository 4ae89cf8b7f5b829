#pragma once
// What every speech engine and every recognition session of dictation offers. Calls that wait
// (preparing a model, making a session, finishing one) block the calling task.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DaxelCore/Dictation/DictationSettings.hpp"
#include "DaxelCore/Dictation/DictationStatus.hpp"
#include "DaxelDictation/Speech/Locale.hpp"
#include "TegloPlatform/Audio/AudioFormat.hpp"

namespace daxel::dictation {

/// Fractions from 0 to 1; called on any thread.
using ProgressHandler = std::function<void(double)>;
/// The partial transcript so far; called on any thread.
using PartialHandler = std::function<void(const std::string&)>;

class SpeechSession {
public:
    virtual ~SpeechSession() = default;
    /// One raw microphone buffer, on the capture thread.
    virtual void append(const teglo::PCMBuffer& buffer) = 0;
    /// Ends the audio and answers the final transcript; `samples` is the whole recording as
    /// 16 kHz mono floats.
    virtual std::string finish(const std::vector<float>& samples) = 0;
    /// Abandons the session.
    virtual void cancel() = 0;
};

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    virtual SpeechEngineKind kind() const = 0;
    virtual SpeechModelState modelState() = 0;
    /// Makes the engine ready, reporting progress; throws when it cannot.
    virtual void prepare(const ProgressHandler& progress) = 0;
    /// Throws DictationError when the engine cannot recognise now.
    virtual std::shared_ptr<SpeechSession> makeSession(const Locale& locale, PartialHandler onPartial) = 0;
};

}  // namespace daxel::dictation
