#pragma once
// One Mandarin syllable read from pinyin (tone marks or a trailing tone digit), and its rendering
// as the symbols of the Kokoro Mandarin vocabulary: a bopomofo initial, a final symbol, the
// optional erhua symbol and the tone digit. Pure functions over tables built once on first use.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace teglo {

namespace MandarinPinyinNormalizer {

struct Syllable {
    /// Lower-case ASCII letters without tone, ü written v.
    std::string base;
    /// 1 to 4 for the four tones, 5 for the neutral tone.
    int tone = 5;
    bool erhua = false;
    /// Merged into the syllable before it by the erhua rules.
    bool isErhuaSuffix = false;
    friend bool operator==(const Syllable&, const Syllable&) = default;
};

/// Reads a syllable written with tone marks (precomposed or combining); never fails.
Syllable normalize(std::string_view pinyin);
/// Reads a syllable written with a trailing tone digit 1 to 5 ("zhong1", "lü4").
std::optional<Syllable> parseDigitForm(std::string_view pinyin);

}  // namespace MandarinPinyinNormalizer

namespace MandarinBopomofoMap {

/// The symbols of a syllable, or nothing when its final has no symbol.
std::optional<std::string> encode(std::string_view syllable, int tone, bool erhua);
/// The base with its y- and w- spelling rewritten ("yi" → "i", "wen" → "uen").
std::string normalizePinyinForLookup(std::string_view base);
/// After z, c, s the final "i" is "ii"; after zh, ch, sh, r it is "iii".
void sibilantIFix(const std::string& initial, std::string& final);
/// The punctuation characters the vocabulary takes as they are (UTF-8, one character each).
const std::unordered_set<std::string>& allowedPunctuation();
/// Every symbol the map can write: the initial and final symbols, the tone digits and the
/// punctuation, one character each.
const std::unordered_set<std::string>& vocabularySymbols();

}  // namespace MandarinBopomofoMap

}  // namespace teglo
