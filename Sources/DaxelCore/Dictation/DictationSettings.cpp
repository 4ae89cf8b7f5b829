#include "DaxelCore/Dictation/DictationSettings.hpp"

#include "DaxelCore/Support/PlatformWording.hpp"

namespace daxel {

std::string_view title(DictationMode mode) {
    switch (mode) {
        case DictationMode::pushToTalk: return "Push to talk";
        case DictationMode::toggle: return "Press to start and stop";
    }
    return {};
}

std::string_view title(DictationKey key) {
    switch (key) {
        case DictationKey::fn: return "Fn (Globe)";
        case DictationKey::rightOption: return "Right Option \u2325";
        case DictationKey::rightCommand: return "Right Command \u2318";
        case DictationKey::rightControl: return "Right Control \u2303";
    }
    return {};
}

std::string displayName(DictationKey key) { return PlatformWording::forDisplay(title(key)); }

uint16_t keyCode(DictationKey key) {
    switch (key) {
        case DictationKey::fn: return 0x3F;
        case DictationKey::rightOption: return 0x3D;
        case DictationKey::rightCommand: return 0x36;
        case DictationKey::rightControl: return 0x3E;
    }
    return 0;
}

std::string_view title(SpeechEngineKind engine) {
    switch (engine) {
        case SpeechEngineKind::appleOnDevice: return "Apple (on this Mac)";
        case SpeechEngineKind::parakeet: return "Parakeet";
    }
    return {};
}

std::string_view detailText(SpeechEngineKind engine) {
    switch (engine) {
        case SpeechEngineKind::appleOnDevice: return "Built in, nothing to download. Shows words as you speak.";
        case SpeechEngineKind::parakeet:
            return "More accurate, 25 languages, very fast. Downloads a 480 MB model once.";
    }
    return {};
}

}  // namespace daxel
