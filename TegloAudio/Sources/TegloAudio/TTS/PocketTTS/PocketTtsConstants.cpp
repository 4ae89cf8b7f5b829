#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"

namespace teglo {

const std::vector<PocketTtsLanguage>& allPocketTtsLanguages() {
    static const std::vector<PocketTtsLanguage> all = daxel::allCases<PocketTtsLanguage>();
    return all;
}

std::string repoSubdirectory(PocketTtsLanguage language) { return "v2.1/" + std::string(rawValue(language)); }

int transformerLayers(PocketTtsLanguage language) {
    switch (language) {
        case PocketTtsLanguage::french24L:
        case PocketTtsLanguage::german24L:
        case PocketTtsLanguage::italian24L:
        case PocketTtsLanguage::portuguese24L:
        case PocketTtsLanguage::spanish24L: return 24;
        default: return 6;
    }
}

}  // namespace teglo
