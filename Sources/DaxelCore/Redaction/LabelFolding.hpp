#pragma once
// How the case-insensitive label expressions fold the characters of a text, for the walks and
// scans that find where labels may stand without running the expressions.

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace daxel {

/// How a case-insensitive match of the labels folds each character of the first plane: to
/// one unit, or (`expands`) to more than one, where only the search can decide.
struct CaseFolding {
    std::vector<char16_t> fold = std::vector<char16_t>(0x10000);
    std::vector<std::uint8_t> expands = std::vector<std::uint8_t>(0x10000);

    [[gnu::noinline]] static const CaseFolding& shared() {
        static const CaseFolding table;
        return table;
    }

    /// White space: below U+1680 only the next-line mark and the no-break space are, beyond ASCII.
    static bool isSpace(char16_t c) {
        return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || (c >= 0x1680 && u_isUWhiteSpace(c));
    }

    /// Whether a case-insensitive key of ASCII letters and digits may go on over the character
    /// beyond ASCII at `p`, or its assignment begin there: a character that folds to an ASCII
    /// unit or to more than one unit (ß, ſ, the Kelvin sign, ligatures, İ), ñ in either case
    /// where `enye` (a key word holds it), white space, or half of a pair whose character is
    /// white space or folds so. Any other character ends the key, and no assignment can follow it.
    bool keyMayGoOnOver(std::u16string_view text, std::size_t p, bool enye) const {
        const char16_t c = text[p];
        if (U16_IS_SURROGATE(c)) return keyMayGoOnOverPair(text, p);
        return (keyGoesOn[c] & (enye ? keyGoesOnAlways | keyGoesOnWithEnye : keyGoesOnAlways)) != 0;
    }

    /// The first place at or after `p` whose unit is of ASCII or one that `keyMayGoOnOver` (with
    /// ñ) holds a key may go on over, or the text's size: the units between are passed one table
    /// look-up each, as a text of another script holds many of them in a row.
    std::size_t pastUnitsNoKeyGoesOnOver(std::u16string_view text, std::size_t p) const {
        const std::uint8_t* const goesOn = keyGoesOn.data();
        for (; p < text.size(); ++p) {
            const char16_t c = text[p];
            if (c < 0x80) return p;
            if (const std::uint8_t how = goesOn[c]; how != 0 && (how != keyGoesOnAsPair || keyMayGoOnOverPair(text, p))) return p;
        }
        return p;
    }

    /// The word folded as the labels are, or none where it is empty.
    static std::u16string folded(std::string_view word) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<int32_t>(word.size())));
        text.foldCase(U_FOLD_CASE_DEFAULT);
        return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
    }

private:
    /// What `keyMayGoOnOver` answers for a unit that is no half of a pair, asked once per unit:
    /// it folds to ASCII or to more than one unit, or is white space (always); it folds to ñ
    /// (only where a key word holds ñ). A half of a pair is marked as such: its pair decides.
    static constexpr std::uint8_t keyGoesOnAlways = 1, keyGoesOnWithEnye = 2, keyGoesOnAsPair = 4;
    std::vector<std::uint8_t> keyGoesOn = std::vector<std::uint8_t>(0x10000);

    /// `keyMayGoOnOver` at half of a pair, or a lone half (which ends the key).
    [[gnu::noinline]] static bool keyMayGoOnOverPair(std::u16string_view text, std::size_t p) {
        UChar32 code = 0;
        U16_GET(text.data(), 0, p, text.size(), code);
        if (U_IS_SURROGATE(code)) return false;
        icu::UnicodeString folded(code);
        folded.foldCase(U_FOLD_CASE_DEFAULT);
        for (int32_t k = 0; k < folded.length(); ++k) {
            if (folded.charAt(k) < 0x80) return true;
        }
        return u_isUWhiteSpace(code) != 0;
    }

    /// Made once, out of line: the accessor is then a check of its guard.
    [[gnu::noinline, gnu::cold]] CaseFolding() {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                keyGoesOn[c] = keyGoesOnAsPair;
                continue;
            }
            UChar source[1] = {static_cast<UChar>(c)};
            UChar out[4];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t n = u_strFoldCase(out, 4, source, 1, U_FOLD_CASE_DEFAULT, &status);
            expands[c] = U_FAILURE(status) || n != 1;
            fold[c] = expands[c] ? static_cast<char16_t>(c) : out[0];
            const auto unit = static_cast<char16_t>(c);
            if (fold[c] < 0x80 || expands[c] != 0 || isSpace(unit)) {
                keyGoesOn[c] = keyGoesOnAlways;
            } else if (fold[c] == u'\u00F1') {
                keyGoesOn[c] = keyGoesOnWithEnye;
            }
        }
    }
};

}  // namespace daxel
