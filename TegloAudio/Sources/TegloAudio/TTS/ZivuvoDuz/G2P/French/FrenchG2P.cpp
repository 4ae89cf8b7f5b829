#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchG2P.hpp"

#include <algorithm>
#include <vector>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchPhonology.hpp"

namespace teglo {

namespace Text = daxel::Text;

FrenchG2P::FrenchG2P(ZivuvoDuzLexicon lexicon, Fallback fallback)
    : lexicon_(std::move(lexicon)), fallback_(std::move(fallback)) {}

std::string FrenchG2P::phonemize(std::string_view text) {
    const auto isLexiconEntry = [this](const std::string& w) {
        return lexicon_.caseSensitive.contains(w) || lexicon_.lower.contains(Text::lowercased(w));
    };
    std::vector<std::string> missing;
    FrenchPhonology::phonemize(text, isLexiconEntry, [&](const std::string& w) {
        auto found = FrenchPhonology::lookup(w, lexicon_);
        if (!found) missing.push_back(w);
        return found;
    });

    for (const std::string& word : missing) {
        {
            std::lock_guard lock(cacheMutex_);
            if (fallbackCache_.contains(word)) continue;
        }
        const std::vector<std::string_view> characters = Text::graphemes(word);
        const bool allLetters = std::all_of(characters.begin(), characters.end(), [](std::string_view c) {
            std::size_t offset = 0;
            return Text::isLetter(Text::decodeCodePoint(c, offset));
        });
        if (!allLetters) continue;
        std::string answer = fallback_(word).value_or("");
        std::lock_guard lock(cacheMutex_);
        fallbackCache_[word] = std::move(answer);
    }

    return FrenchPhonology::phonemize(text, isLexiconEntry, [&](const std::string& w) -> std::optional<FrenchPhonology::Pronunciation> {
        if (auto found = FrenchPhonology::lookup(w, lexicon_)) return found;
        std::lock_guard lock(cacheMutex_);
        const auto cached = fallbackCache_.find(w);
        if (cached == fallbackCache_.end() || cached->second.empty()) return std::nullopt;
        return FrenchPhonology::Ipa{cached->second};
    });
}

}  // namespace teglo
