#pragma once
// The phase and status of a dictation session and the state of a speech engine's model. These
// live in memory and in streams only; they are never encoded.

#include <string>
#include <variant>

#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

struct DictationPhase {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Preparing {
        bool operator==(const Preparing&) const = default;
    };
    struct Listening {
        bool operator==(const Listening&) const = default;
    };
    struct Transcribing {
        bool operator==(const Transcribing&) const = default;
    };
    struct Inserted {
        bool operator==(const Inserted&) const = default;
    };
    /// The session ended in failure; the message shown to the user.
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    using Value = std::variant<Idle, Preparing, Listening, Transcribing, Inserted, Failed>;
    Value value;

    static DictationPhase idle() { return {Idle{}}; }
    static DictationPhase preparing() { return {Preparing{}}; }
    static DictationPhase listening() { return {Listening{}}; }
    static DictationPhase transcribing() { return {Transcribing{}}; }
    static DictationPhase inserted() { return {Inserted{}}; }
    static DictationPhase failed(std::string message) { return {Failed{std::move(message)}}; }

    /// True while a session is preparing, listening or transcribing.
    bool isActive() const noexcept {
        return std::holds_alternative<Preparing>(value) || std::holds_alternative<Listening>(value) ||
               std::holds_alternative<Transcribing>(value);
    }

    bool operator==(const DictationPhase&) const = default;
};
DAXEL_HASHABLE(DictationPhase::Idle)
DAXEL_HASHABLE(DictationPhase::Preparing)
DAXEL_HASHABLE(DictationPhase::Listening)
DAXEL_HASHABLE(DictationPhase::Transcribing)
DAXEL_HASHABLE(DictationPhase::Inserted)
DAXEL_HASHABLE(DictationPhase::Failed, message)
inline size_t hashValue(const DictationPhase& p) { return hashOf(p.value); }

struct DictationStatus {
    DictationPhase phase = DictationPhase::idle();
    float level = 0;  ///< microphone input level, 0 to 1
    std::string partial;  ///< the words recognised so far, for engines that report them
    bool operator==(const DictationStatus&) const = default;
};
DAXEL_HASHABLE(DictationStatus, phase, level, partial)

struct SpeechModelState {
    struct Ready {
        bool operator==(const Ready&) const = default;
    };
    struct NotDownloaded {
        bool operator==(const NotDownloaded&) const = default;
    };
    /// A download is under way; the fraction done, 0 to 1.
    struct Downloading {
        double fraction = 0;
        bool operator==(const Downloading&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    using Value = std::variant<Ready, NotDownloaded, Downloading, Failed>;
    Value value;

    static SpeechModelState ready() { return {Ready{}}; }
    static SpeechModelState notDownloaded() { return {NotDownloaded{}}; }
    static SpeechModelState downloading(double fraction) { return {Downloading{fraction}}; }
    static SpeechModelState failed(std::string message) { return {Failed{std::move(message)}}; }

    bool operator==(const SpeechModelState&) const = default;
};
DAXEL_HASHABLE(SpeechModelState::Ready)
DAXEL_HASHABLE(SpeechModelState::NotDownloaded)
DAXEL_HASHABLE(SpeechModelState::Downloading, fraction)
DAXEL_HASHABLE(SpeechModelState::Failed, message)
inline size_t hashValue(const SpeechModelState& s) { return hashOf(s.value); }

}  // namespace daxel
