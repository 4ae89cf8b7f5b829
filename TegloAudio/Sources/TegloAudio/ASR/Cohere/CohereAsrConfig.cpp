#include "TegloAudio/ASR/Cohere/CohereAsrConfig.hpp"

namespace teglo::CohereAsrConfig {

namespace {

struct CohereLanguageEntry {
    std::string_view englishName;
    int32_t tokenId;
};

constexpr std::array<CohereLanguageEntry, 14> cohereLanguages{{
    {"English", 62}, {"French", 69}, {"German", 76}, {"Spanish", 169}, {"Italian", 97}, {"Portuguese", 149}, {"Dutch", 60},
    {"Polish", 148}, {"Greek", 77}, {"Arabic", 28}, {"Japanese", 98}, {"Chinese", 50}, {"Vietnamese", 194}, {"Korean", 110},
}};

}  // namespace

std::string_view englishName(Language language) { return cohereLanguages[static_cast<size_t>(language)].englishName; }

int32_t tokenId(Language language) { return cohereLanguages[static_cast<size_t>(language)].tokenId; }

std::array<int32_t, 10> promptSequence(Language language) {
    using namespace SpecialTokens;
    const int32_t lang = tokenId(language);
    return {wordBoundary, startOfContext, startToken, emoUndefined, lang, lang, pnc, noitn, notimestamp, nodiarize};
}

}  // namespace teglo::CohereAsrConfig
