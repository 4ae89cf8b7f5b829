#pragma once
// Unicode text over UTF-8 strings: encodings and offsets, characters (extended grapheme
// clusters), white space, locale-independent case mapping, normalisation, diacritic folding,
// character properties and word and sentence breaks.
//
// Every function accepts any bytes: an ill-formed UTF-8 sequence reads as U+FFFD (one
// replacement per maximal ill-formed subpart), so nothing here fails on bad input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::Text {

// MARK: - Encodings and offsets

/// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool isValidUTF8(std::string_view bytes);
/// The bytes with every ill-formed subsequence replaced by U+FFFD; valid text comes back unchanged.
std::string repairingUTF8(std::string_view bytes);

std::u16string toUTF16(std::string_view utf8);
/// The same into `out`, whose room is used again: what it held is replaced.
void toUTF16(std::string_view utf8, std::u16string& out);
/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUTF8(std::u16string_view utf16);
/// The same, room made at once for `expectedBytes` (the caller's reckoning of the result's
/// length; a longer result grows its room as it goes).
std::string toUTF8(std::u16string_view utf16, std::size_t expectedBytes);

/// The number of UTF-16 code units of the text (as toUTF16 would give).
std::size_t utf16Length(std::string_view utf8);
/// The UTF-8 byte offset of a UTF-16 offset; absent past the end or between the two halves of a
/// surrogate pair.
std::optional<std::size_t> utf8Offset(std::string_view utf8, std::size_t utf16Offset);
/// The UTF-16 offset of a UTF-8 byte offset; absent past the end or inside a character's bytes.
std::optional<std::size_t> utf16Offset(std::string_view utf8, std::size_t utf8Offset);

/// Reads the code point at `offset` and moves `offset` past it; U+FFFD for ill-formed bytes.
/// `offset` must be below `text.size()`.
char32_t decodeCodePoint(std::string_view text, std::size_t& offset);
/// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value past U+10FFFF).
void appendCodePoint(std::string& out, char32_t codePoint);
/// The code points of the text, in order.
std::u32string codePoints(std::string_view text);

// MARK: - Characters (extended grapheme clusters)

std::size_t graphemeCount(std::string_view text);
/// The characters of the text, each a view into it, in order.
std::vector<std::string_view> graphemes(std::string_view text);
/// The first `count` characters of the text (all of it when it has fewer).
std::string_view graphemePrefix(std::string_view text, std::size_t count);
/// True when a character boundary lies at the UTF-8 byte offset; both ends of the text count.
bool isGraphemeBoundary(std::string_view text, std::size_t offset);
/// The byte offset `count` characters after (count > 0) or before (count < 0) the boundary at
/// `offset`, stopping at either end of the text.
std::size_t graphemeOffset(std::string_view text, std::size_t offset, std::ptrdiff_t count);

// MARK: - White space (the Unicode White_Space property)

bool isWhiteSpace(char32_t codePoint);
/// The text without its leading and trailing White_Space code points.
std::string_view trimmingWhiteSpace(std::string_view text);
/// LF, VT, FF, CR, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
bool isLineBreak(char32_t codePoint);
/// The text without leading and trailing spaces of any width and tabs: White_Space other than
/// line breaks.
std::string_view trimmingSpacesAndTabs(std::string_view text);
/// The maximal runs of characters that are not white space; a character counts as white space
/// when its first code point is White_Space. Empty pieces are never returned.
std::vector<std::string_view> splitOnWhiteSpace(std::string_view text);
/// The text without its leading and trailing White_Space; none when it is absent or nothing is
/// left (a key or an identifier that is only blanks counts as none).
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text);

// MARK: - Case (full mappings of the root locale, the same for every user)

std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
/// Full default case folding (ß folds to "ss").
std::string caseFolded(std::string_view text);

// MARK: - Normalisation

enum class NormalizationForm { nfc, nfd, nfkc, nfkd };

std::string normalized(std::string_view text, NormalizationForm form);
/// Removes diacritics: canonical decomposition, every nonspacing mark dropped, then recomposed
/// (so "Crème" gives "Creme" and "ø", which has no decomposition, stays).
std::string foldingDiacritics(std::string_view text);
/// Folds character width: every full-width or half-width form (a code point whose decomposition
/// is of the wide or narrow type, such as "Ａ" or "ｶ") becomes its ordinary form ("A", "カ"),
/// then the text is composed. Everything else stays.
std::string foldingWidth(std::string_view text);

// MARK: - Character properties of a code point

/// General category letter (Lu, Ll, Lt, Lm, Lo).
bool isLetter(char32_t codePoint);
/// The Alphabetic property (letters, letter numbers and the marks that belong to words).
bool isAlphabetic(char32_t codePoint);
/// General category decimal number (Nd): the digits of every script.
bool isDecimalDigit(char32_t codePoint);
/// Any numeric type (digits, fractions, superscripts, Roman numerals, CJK numerals ...).
bool isNumeric(char32_t codePoint);
/// The numeric value of the code point, when it has one.
std::optional<double> numericValue(char32_t codePoint);
/// Alphabetic or numeric.
bool isAlphanumeric(char32_t codePoint);
/// General category punctuation (Pc, Pd, Ps, Pe, Pi, Pf, Po).
bool isPunctuation(char32_t codePoint);
/// General category symbol (Sm, Sc, Sk, So).
bool isSymbol(char32_t codePoint);
/// General category nonspacing mark (Mn).
bool isNonspacingMark(char32_t codePoint);
/// The Diacritic property: marks and modifier letters that change the letter they go with
/// (combining accents and cedillas, but also spacing forms such as "^" and "¨").
bool isDiacritic(char32_t codePoint);
/// General category mark (Mn, Mc, Me).
bool isMark(char32_t codePoint);
/// General category number (Nd, Nl, No).
bool isNumber(char32_t codePoint);
/// General category upper-case letter (Lu) and title-case letter (Lt).
bool isUppercaseLetter(char32_t codePoint);
bool isTitlecaseLetter(char32_t codePoint);
/// The Uppercase and Lowercase properties.
bool isUppercase(char32_t codePoint);
bool isLowercase(char32_t codePoint);
/// The Emoji, Emoji_Presentation and Extended_Pictographic properties.
bool isEmoji(char32_t codePoint);
bool isEmojiPresentation(char32_t codePoint);
bool isExtendedPictographic(char32_t codePoint);

// MARK: - Order in the user's locale

/// Negative, zero or positive as `a` sorts before, with or after `b` by the collation of the
/// user's locale at secondary strength (letter case ignored, accents counted), runs of digits
/// compared by value ("Item 2" before "Item 10").
int localizedStandardCompare(std::string_view a, std::string_view b);
/// The same order with digits compared one by one.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

// MARK: - Word and sentence breaks (root-locale rules)

struct WordSegment {
    std::string_view text;
    /// True for words, numbers and ideographs; false for spaces and punctuation between them.
    bool isWordLike = false;
    friend bool operator==(const WordSegment&, const WordSegment&) = default;
};

/// Every piece between two word boundaries, in order; together they make up the text.
std::vector<WordSegment> wordSegments(std::string_view text);
/// Only the word-like pieces.
std::vector<std::string_view> words(std::string_view text);
/// The sentences, each with its trailing spaces; together they make up the text.
std::vector<std::string_view> sentences(std::string_view text);

}  // namespace daxel::Text
