#pragma once
// Spanish text as one phoneme string for the Kokoro Spanish voice, by rule: words are folded to
// Spanish letters, cut into phone segments and syllables, stressed by the written accent or the
// word's ending, and adapted (b d ɡ n p) to their neighbours; the text driver adds function-word
// stress classes, acronyms spelled by letter names, lexicon pronunciations, three sandhi rules
// across word boundaries and Spanish punctuation spacing. Everything here is pure and cannot fail.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"

namespace teglo::SpanishG2P {

enum class Stress { primary, secondary, none };
enum class SegmentKind { consonant, vowel, glide };

struct Segment {
    /// May be empty: an inner "h" still separates two vowels.
    std::string phone;
    SegmentKind kind = SegmentKind::consonant;
    /// The vowel carried a written acute accent.
    bool accented = false;
    friend bool operator==(const Segment&, const Segment&) = default;
};

/// Positions into the word's segments.
struct Syllable {
    std::vector<std::size_t> onset;
    std::vector<std::size_t> nucleus;
    std::vector<std::size_t> coda;
    friend bool operator==(const Syllable&, const Syllable&) = default;
};

struct Token {
    std::string text;
    bool isWord = false;
    friend bool operator==(const Token&, const Token&) = default;
};

// MARK: - Words

/// The word's phonemes with stress marks (primary stress on a word of 7 or more characters ending
/// in "mente" stresses both the stem and the suffix).
std::string phonemizeWord(std::string_view word, Stress stress);
/// Keeps the Spanish letters; any other character is kept without its diacritics when what is left
/// is Spanish letters, else dropped ("à" → "a", "ç" → "c", "ß" and "ø" vanish).
std::string foldForeign(std::string_view word);
/// á é í ó ú ü → a e i o u u; any other character unchanged.
char32_t stripAccent(char32_t letter);
/// The phone segments of folded letters (each element one letter).
std::vector<Segment> segment(std::u32string_view letters);
/// Turns the glides that must be vowels into vowels, then cuts syllables; none without a nucleus.
std::optional<std::vector<Syllable>> syllabify(std::vector<Segment>& segments);
/// The position of the stressed syllable; `word` is the lower-cased word before folding.
std::size_t stressedSyllable(std::string_view word, const std::vector<Segment>& segments,
                             const std::vector<Syllable>& syllables);
/// The nucleus as (what comes before its vowel symbol, the vowel symbol and the rest).
std::pair<std::string, std::string> nucleus(const Syllable& syllable, const std::vector<Segment>& segments);
/// Adapts b d ɡ n p to their context; `previous` is the last phone before the string (none after
/// a pause or at the start). With `firstPhoneOnly` only the first phone is adapted.
std::string applyAllophones(std::string_view phones, std::optional<char32_t> previous, bool firstPhoneOnly);
/// The phones without "ˈ" and "ˌ".
std::string stripStress(std::string_view phones);

// MARK: - Text

/// Words (runs of letters) and single punctuation characters; white space, digits and "_" only
/// separate.
std::vector<Token> tokenize(std::string_view text);
/// An all-capital word spelled letter by letter: one consonant, or 2 to 5 letters without vowels.
bool isAcronym(std::string_view token);
/// The letters' Spanish names, each but the last with secondary stress ("PP" → "pˌepˈe").
std::string spell(std::string_view word);
/// The text as one phoneme string; only `lexicon.lower` and `lexicon.caseSensitive` are read.
std::string phonemize(std::string_view text, const ZivuvoDuzLexicon& lexicon);

}  // namespace teglo::SpanishG2P
