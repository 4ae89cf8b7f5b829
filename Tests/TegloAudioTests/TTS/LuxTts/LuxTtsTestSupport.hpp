#pragma once
// What the LuxTTS tests share: a call's failure as the text a caller would see.

#include <exception>
#include <functional>
#include <string>

#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"

namespace teglo::testing {

/// "ok", the engine error's description, or "other: " and any other error's text.
inline std::string luxFailureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const LuxTtsError& error) {
        return error.errorDescription();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "ok";
}

}  // namespace teglo::testing
