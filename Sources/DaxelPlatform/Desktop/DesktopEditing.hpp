#pragma once
// The writing half of the desktop, used by text insertion: which process owns an element, the
// running applications by process, string and range writes, bringing an application to the front, and posting key chords to whatever has
// keyboard focus. Like the reading half, every call answers with a status code.

#include "DaxelPlatform/Desktop/Desktop.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daxel::desktop {

/// A range of an element's text in UTF-16 code units, as the accessibility interface counts.
struct TextRangeValue {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const TextRangeValue&) const = default;
};

struct ProcessResult {
    Status status = Status::failure;
    int32_t processID = 0;  ///< set only on success
};

/// Modifier keys of a chord; the key is named by the character it types.
enum class ChordModifier : uint32_t { control = 1, alt = 2, shift = 4, super = 8 };

struct KeyChord {
    uint32_t modifiers = static_cast<uint32_t>(ChordModifier::control);
    std::string key;  ///< "v", "a", "z"
    /// The key to press when the caller chose it; else the key typing `key` in the layout.
    std::optional<uint16_t> keyCode;
    bool operator==(const KeyChord&) const = default;
};

class EditableDesktop {
public:
    virtual ~EditableDesktop() = default;

    virtual ProcessResult processID(const ElementHandle& element) = 0;
    /// The running application with that process, or none when it is not (or no longer) running.
    virtual std::optional<RunningApplication> runningApplication(int32_t processID) = 0;
    virtual Status setStringValue(const ElementHandle& element, std::string_view attribute, std::string_view text) = 0;
    virtual Status setRangeValue(const ElementHandle& element, std::string_view attribute, TextRangeValue range) = 0;

    /// Asks the application to come to the front; whether the request was accepted (an accepted
    /// request may still leave another application in front).
    virtual bool requestActivation(int32_t processID) = 0;
    /// Posts the chord into the session: it reaches whichever element has keyboard focus.
    /// Answers failure when the chord could not be made.
    virtual Status postChord(const KeyChord& chord) = 0;

    /// The key that types `character` (one character) in the current keyboard layout, for a
    /// desktop that can tell.
    virtual std::optional<uint16_t> keyCodeTyping(std::string_view) { return std::nullopt; }
    /// Whether synthetic key chords can be posted at all.
    virtual bool canPostKeys() { return true; }
};

}  // namespace daxel::desktop
