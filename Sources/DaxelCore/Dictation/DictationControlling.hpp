#pragma once
// The dictation service through which the rest of the application drives dictation.

#include <utility>

#include "DaxelCore/Dictation/DictationSettings.hpp"
#include "DaxelCore/Dictation/DictationStatus.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// None of the operations fails.
class DictationControlling {
public:
    virtual ~DictationControlling() = default;
    /// Starts following the settings and watching the key.
    virtual void activate() = 0;
    /// Stops watching the key and abandons a running session.
    virtual void deactivate() = 0;
    virtual AsyncStream<DictationStatus> statusUpdates() = 0;
    /// One press in toggle mode: begins a session when none runs, finishes one that is
    /// listening, and does nothing while one is preparing or transcribing.
    virtual void toggle() = 0;
    /// Abandons the running session; nothing is inserted.
    virtual void cancel() = 0;
    virtual SpeechModelState modelState(SpeechEngineKind engine) = 0;
    /// Readies the engine's model (for Parakeet, its download and loading).
    virtual void prepare(SpeechEngineKind engine) = 0;
    virtual AsyncStream<std::pair<SpeechEngineKind, SpeechModelState>> modelStateUpdates() = 0;
};

}  // namespace daxel
