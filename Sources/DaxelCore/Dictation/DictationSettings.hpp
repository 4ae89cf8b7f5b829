#pragma once
// The `dictation` section of the settings: how the key starts a session, which key, which
// speech engine, the language and the two switches; with the titles the settings pane shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

enum class DictationMode { pushToTalk, toggle };
DAXEL_ENUM(DictationMode, (pushToTalk, "push_to_talk"), (toggle, "toggle"))

enum class DictationKey { fn, rightOption, rightCommand, rightControl };
DAXEL_ENUM(DictationKey, (fn, "fn"), (rightOption, "right_option"), (rightCommand, "right_command"),
           (rightControl, "right_control"))

enum class SpeechEngineKind { appleOnDevice, parakeet };
DAXEL_ENUM(SpeechEngineKind, (appleOnDevice, "apple_on_device"), (parakeet, "parakeet"))

std::string_view title(DictationMode mode);
std::string_view title(DictationKey key);
/// The key as a person on this desktop reads it, by the key it reacts to: "Menu", "Right Alt",
/// "Right Super", "Right Ctrl".
std::string displayName(DictationKey key);
/// The macOS virtual key code of the key, watched among modifier-key changes.
uint16_t keyCode(DictationKey key);
std::string_view title(SpeechEngineKind engine);
/// The engine's detail line in the settings pane.
std::string_view detailText(SpeechEngineKind engine);

struct DictationSettings {
    bool isEnabled = false;
    DictationMode mode = DictationMode::pushToTalk;
    DictationKey key = DictationKey::rightControl;
    SpeechEngineKind engine = SpeechEngineKind::appleOnDevice;
    /// Locale identifier of the recognition language; absent means the user's current locale.
    std::optional<std::string> languageCode;
    bool tidiesText = false;
    bool playsSounds = false;
    bool operator==(const DictationSettings&) const = default;
};
DAXEL_RECORD(DictationSettings, isEnabled, mode, key, engine, languageCode, tidiesText, playsSounds)

}  // namespace daxel
