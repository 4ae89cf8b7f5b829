#pragma once
// French words and texts as phoneme strings for the Kokoro French voice, in the eSpeak-style
// transcription of the French lexicon: lexicon entries as they stand, broad IPA (citation forms,
// fallback answers) mapped into that style; stress by word class, liaison of latent final
// consonants before vowels, letter-by-letter acronyms, elision, clitics after hyphens and set
// phrases. Everything here is pure and cannot fail.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/ZivuvoDuzLexicon.hpp"

namespace teglo::FrenchPhonology {

enum class Stress { primary, secondary, none };

/// A lexicon entry (already in the output transcription, `hAspire` when the word begins with an
/// aspirated h) or broad IPA that still has to pass through `mapToEspeak`.
struct LexiconEntry {
    std::string phonemes;
    bool hAspire = false;
    friend bool operator==(const LexiconEntry&, const LexiconEntry&) = default;
};
struct Ipa {
    std::string phonemes;
    friend bool operator==(const Ipa&, const Ipa&) = default;
};
using Pronunciation = std::variant<LexiconEntry, Ipa>;
using Lookup = std::function<std::optional<Pronunciation>(const std::string& word)>;

struct WordPhonemes {
    std::string phonemes;
    bool hAspire = false;
    friend bool operator==(const WordPhonemes&, const WordPhonemes&) = default;
};

struct Token {
    std::string text;
    bool isWord = false;
    bool spaceBefore = false;
    friend bool operator==(const Token&, const Token&) = default;
};

// MARK: - Tables

const std::u32string& vowels();
const std::u32string& consonants();
const std::unordered_set<std::string>& pauseMarks();
const std::unordered_set<std::string>& unstressedWords();
const std::unordered_set<std::string>& secondaryWords();
const std::unordered_set<std::string>& unstressedClitics();
const std::unordered_map<std::string, std::string>& reducedClitics();
const std::unordered_map<std::string, std::string>& citationOverrides();
const std::unordered_map<std::string, std::string>& letterNames();
const std::unordered_map<std::string, std::string>& elisionPrefixes();
/// The set phrases in table order: lower-case words and the phonemes of the whole phrase.
const std::vector<std::pair<std::vector<std::string>, std::string>>& phrases();

// MARK: - Words

/// The position of the scalar that carries word stress (the last vowel, a final schwa only when
/// no other vowel precedes it), or -1.
int lastVowelIndex(std::u32string_view scalars);
std::string addStress(std::string_view phonemes, Stress stress);
std::string stripStress(std::string_view phonemes);
/// True when the first scalar that is not a stress mark is a vowel, "j" or "w".
bool startsWithVowel(std::string_view phonemes);
/// Citation forms first, then the exact spelling, then the lower-cased spelling.
std::optional<Pronunciation> lookup(std::string_view word, const ZivuvoDuzLexicon& lexicon);
WordPhonemes wordPhonemes(std::string_view word, Stress stress, const Lookup& lookup);
/// Broad IPA of `word` (lower case, or empty) in the lexicon's transcription.
std::string mapToEspeak(std::string_view ipa, std::string_view word);
/// The phonemes of the written word before a vowel.
std::string applyLiaison(std::string_view word, std::string_view phonemes);
bool isSpelledAcronym(std::string_view token);
/// The letters' names, each but the last with secondary stress ("sncf" → "ˌɛsˌɛnsˌeˈɛf").
std::string spell(std::string_view word);

// MARK: - Text

std::vector<Token> tokenize(std::string_view text);
/// The number of tokens and the phonemes of a set phrase starting at `at`.
std::optional<std::pair<std::size_t, std::string>> matchPhrase(const std::vector<Token>& tokens, std::size_t at);
/// The text as one phoneme string; `isLexiconEntry` says whether a whole word with an apostrophe
/// is an entry of its own.
std::string phonemize(std::string_view text, const std::function<bool(const std::string&)>& isLexiconEntry,
                      const Lookup& lookup);

}  // namespace teglo::FrenchPhonology
