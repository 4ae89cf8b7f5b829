#pragma once
// The text measures of the writing voice: words, sentences, emoji, emoticons, letter shares,
// percentiles and similarities. Every count of words in the voice model is the number of
// `VoiceText::words`, so one text has one word count everywhere.
//
// Characters are user-perceived characters (extended grapheme clusters). All functions are pure
// and may run on any thread.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace daxel::VoiceText {

using WordSet = std::unordered_set<std::string>;
/// The characters of a text, each a view into it, in order (see `characters`).
using Characters = std::span<const std::string_view>;

/// Maximal runs of letters, numeric characters and apostrophes (' and ’), with apostrophes
/// trimmed off both ends; empty runs dropped. So "don't" is one word, "e-mail" two.
std::vector<std::string> words(std::string_view text);
/// The same over a text already split into characters.
std::vector<std::string> words(Characters characters);
std::size_t wordCount(std::string_view text);
std::vector<std::string> lowercasedWords(std::string_view text);
/// The distinct lower-cased words.
WordSet wordSet(std::string_view text);
/// The lower-cased words joined by single spaces.
std::string normalized(std::string_view text);

/// The sentences, trimmed of spaces and tabs, without their end marks (".", "!", "?", "…" and
/// line breaks). A "." between a numeric character and a letter stays inside ("2.x").
std::vector<std::string> sentences(std::string_view text);
/// The same over a text already split into characters: each sentence as its run of characters.
std::vector<Characters> sentences(Characters characters);

/// Every emoji character in order, whole with its modifiers and joiners, repeats kept.
std::vector<std::string> emoji(std::string_view text);
std::vector<std::string> emoji(Characters characters);
bool containsEmoji(std::string_view text);
/// Whether one character (a grapheme cluster) counts as an emoji.
bool isEmojiCharacter(std::string_view character);

/// The number of text emoticons such as ":)", ";-P", "xD", "^_^" and "<3".
std::size_t emoticonCount(std::string_view text);

/// Of the scalars with the Alphabetic property, the share whose code point lies in the closed
/// range [first, last]; 0 when there is no alphabetic scalar.
double letterShare(std::string_view text, char32_t first, char32_t last);

/// The value at position p × (count − 1) of values already sorted ascending, interpolated
/// linearly between neighbours; 0 for an empty list.
double percentile(const std::vector<double>& sortedValues, double p);

/// |a ∩ b| / |a ∪ b|; 1 when both are empty.
double jaccard(const WordSet& a, const WordSet& b);

/// Word-sequence similarity of two texts: 2 × LCS / (|A| + |B|) over their lower-cased words,
/// 1 for equal sequences (and for two empty ones), 0 when exactly one is empty.
double similarity(std::string_view a, std::string_view b);
/// The same over word lists already lower-cased.
double similarity(const std::vector<std::string>& a, const std::vector<std::string>& b);

/// Words compared exactly; only the first 600 of each list take part.
std::size_t longestCommonSubsequence(const std::vector<std::string>& a, const std::vector<std::string>& b);

// MARK: - Pieces shared by the measures

/// The characters (extended grapheme clusters) of the text, each a view into it.
std::vector<std::string_view> characters(std::string_view text);
/// The number of characters of the text.
std::size_t characterCount(std::string_view text);

/// The first scalar of a character; 0 for the empty text.
char32_t firstScalar(std::string_view character);
/// The text without spaces and tabs at either end.
std::string_view trimmingSpacesAndTabs(std::string_view text);
/// The pieces between line-break characters (U+000A to U+000D, U+0085, U+2028, U+2029; a
/// carriage return and line feed make one break), empty pieces dropped, nothing trimmed.
std::vector<std::string_view> lineBreakPieces(std::string_view text);
/// The non-blank lines of a message: the line-break pieces trimmed of white space, blank ones
/// dropped.
std::vector<std::string_view> lines(std::string_view text);
/// A line that starts a list item: "- ", "• ", "* ", or digits with "." or ")" and a space.
bool isListLine(std::string_view line);

}  // namespace daxel::VoiceText
