#include "TegloAudio/TTS/Shared/NemoTextNormalizer.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Shared/SpokenFormLibrary.hpp"

namespace teglo {

std::string NemoTextNormalizer::normalize(std::string_view text, Language language) {
    if (auto spoken = SpokenFormLibrary::spokenForm(text, rawValue(language))) return daxel::Text::repairingUTF8(*spoken);
    return std::string(text);
}

}  // namespace teglo
