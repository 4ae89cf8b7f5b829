#pragma once
// The message of the PocketTTSError a call throws, for the engine's tests.

#include <string>

#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"

namespace teglo::testing {

/// The message of the `Case` (ProcessingFailed, ModelNotFound, ...) that `run` throws, the
/// description of another case, or "no error".
template <class Case, class F>
std::string pocketTtsFailure(F run) {
    try {
        run();
    } catch (const PocketTTSError& error) {
        if (const auto* c = error.template as<Case>()) return c->message;
        return error.errorDescription();
    }
    return "no error";
}

}  // namespace teglo::testing
