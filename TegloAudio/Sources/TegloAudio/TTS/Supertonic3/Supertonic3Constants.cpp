#include "TegloAudio/TTS/Supertonic3/Supertonic3Constants.hpp"

#include <algorithm>

namespace teglo::Supertonic3Constants {

const std::set<std::string, std::less<>>& cjkLanguages() {
    static const std::set<std::string, std::less<>> languages{"ko", "ja"};
    return languages;
}

bool isAvailableLanguage(std::string_view code) {
    return std::find(availableLanguages.begin(), availableLanguages.end(), code) != availableLanguages.end();
}

}  // namespace teglo::Supertonic3Constants
