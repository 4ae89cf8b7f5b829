#pragma once
// The French front end of the Kokoro engine: the rules of FrenchPhonology over the French
// lexicon, with a fallback (the multilingual model, in the engine) asked once per instance for
// each all-letter word that neither the lexicon nor the citation forms know. The answers are
// cached behind a lock that is never held while the fallback runs, so two overlapping calls may
// both ask for one word; the later answer replaces the earlier.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"

namespace teglo {

class FrenchG2P {
public:
    /// Pronounces one lower-case word in broad IPA, or nothing; may throw; callable from any thread.
    using Fallback = std::function<std::optional<std::string>(const std::string& word)>;

    FrenchG2P(ZivuvoDuzLexicon lexicon, Fallback fallback);

    /// The text's phonemes; throws only what the fallback throws (answers stored before stay).
    std::string phonemize(std::string_view text);

private:
    ZivuvoDuzLexicon lexicon_;
    Fallback fallback_;
    std::mutex cacheMutex_;
    /// The fallback's answers by word; an empty answer records that it had none.
    std::unordered_map<std::string, std::string> fallbackCache_;
};

}  // namespace teglo
