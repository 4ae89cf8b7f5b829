#pragma once
// Measures how the user writes: their own messages in, a style fingerprint out. The word lists
// are constants, built once on first use and shared read-only.

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "DaxelCore/Voice/AuthoredSample.hpp"
#include "DaxelCore/Voice/StyleFingerprint.hpp"

namespace daxel::StyleFingerprintCalculator {

/// A hashed set of words that also answers for a string view.
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const noexcept { return std::hash<std::string_view>{}(word); }
};
using WordList = std::unordered_set<std::string, WordHash, std::equal_to<>>;

/// Informal words and abbreviations counted for `slang`.
const WordList& slangLexicon();
/// Romanized Hindi words that mark a message as Hindi-mixed by themselves.
const WordList& hinglishStrong();
/// Short romanized Hindi words that count only together with another one.
const WordList& hinglishWeak();
/// The union of the strong and the weak words.
const WordList& hinglishLexicon();
/// First words that count as a greeting.
const WordList& greetingStarts();
/// Words and two-word phrases that count as a sign-off.
const WordList& signOffs();
/// English function words; phrases made only of them are not counted.
const WordList& stopwords();
/// Apostrophe-less contractions that are not also ordinary words.
const WordList& unambiguousDropped();

/// A contraction with its straight apostrophe, and the same without it.
extern const std::array<std::pair<std::string_view, std::string_view>, 25> contractionPairs;

/// The fingerprint of the samples that are not excluded (only their texts are read).
StyleFingerprint compute(const std::vector<AuthoredSample>& samples);
/// The fingerprint of the texts; their order does not matter.
StyleFingerprint compute(const std::vector<std::string>& texts);

/// Whether the text ends with a sign-off ("Thanks!", "Best," before a name, "talk soon", ...).
bool endsWithSignOff(std::string_view text);
/// The same from the text's lines (`VoiceText::lines`) and lower-cased words.
bool endsWithSignOff(const std::vector<std::string_view>& lines, const std::vector<std::string>& lowercasedWords);

}  // namespace daxel::StyleFingerprintCalculator
