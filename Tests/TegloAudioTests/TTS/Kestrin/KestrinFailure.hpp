#pragma once
// What a Kestrin call ends with: "ok", the engine error's description, or "other: " and any
// other error's text.

#include <exception>
#include <functional>
#include <string>

#include "TegloAudio/TTS/Kestrin/KestrinError.hpp"

namespace teglo::testing {

inline std::string kestrinFailureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const KestrinError& error) {
        return error.errorDescription();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "ok";
}

}  // namespace teglo::testing
