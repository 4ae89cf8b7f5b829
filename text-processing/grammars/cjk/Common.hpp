#pragma once
// What the Japanese and Chinese grammars share: the written forms of numbers, amounts, measures,
// numeric dates, times and telephone numbers as classify rules over ASCII and full-width digits,
// the whole-text rule that keeps the text between numbers as written, and number words built
// from groups of four digits (万, 億 / 亿) for the verbalize side. Tokens are joined with no
// separator, so neither side writes a space.

#include "Layer.hpp"

#include <functional>
#include <string>

namespace textnorm::grammars::cjk {

// MARK: - Classify side

/// One ASCII or full-width digit, written as the ASCII digit.
Rule digit_in();

/// The cost every class adds to its unit, below a run of text kept as written; a bare number
/// costs more than a class that reads what follows it ("3℃" a measure, not 3 and "℃").
constexpr float kClassCost = 0.5F;
constexpr float kNumberCost = 0.6F;
constexpr float kNameCost = 1.0F;

/// The numeric classes both languages read, each a token: cardinals (with a minus), long digit
/// strings and numbers with a leading zero (digit by digit), decimals, fractions, percentages
/// and measures with a unit of `units`, amounts with a currency sign of `currencies` before the
/// number, numeric dates year first ("2024/3/5", "2024-03-05"), times ("14:30", "14:30:05") and
/// telephone numbers ("090-1234-5678", "+81 3 1234 5678", "13812345678").
Rule number_classes(const Table& units, const Table& currencies);

/// A whole number as digits (no leading zero, commas between groups of three removed), at
/// most 16 digits; "0".
Rule integer_digits();

/// The whole text as tokens: `classes` where they read, every other run of characters kept as
/// written in `name` tokens (white space included). Accepts every text.
Rule classify_text(const Rule& classes);

// MARK: - Verbalize side

/// The word of digit `d` (1..9) at `place` in a group of four (0 units, 1 tens, 2 hundreds,
/// 3 thousands), its place word included ("三百"); `leading_ten` for the tens of a number's
/// first group of two digits ("15").
using DigitWords = std::function<std::string(int d, int place, bool leading_ten)>;

/// How a language writes the parts of a number built from groups of four digits.
struct NumberWords {
    DigitWords digit;
    /// Written for a zero digit inside a number (Chinese 零; empty in Japanese).
    std::string zero_digit;
    /// The scale words after groups 1..3 (万; 億 or 亿; 兆, or Chinese 万 before the 亿 group).
    std::string scales[3];
    /// Written for an all-zero group at positions 0..2 (Chinese 零, and 零亿 where the 亿 must
    /// still be said: "1000000000000" 一万亿).
    std::string empty_groups[3];
    /// Whole groups written otherwise ("1000" 一千 before a scale word), preferred.
    Table group_specials;
};

/// Reads "0" or digits without a leading zero (up to 16) and writes the number's words, group
/// by group (an all-zero lower group as `empty_groups` says). "0" writes `zero`. The caller tidies
/// what zero digits leave (Chinese 零).
Rule number_from_groups(const NumberWords& words, const std::string& zero);

/// Reads digits and writes each digit's word from `digits` ("0".."9" keyed).
Rule digit_by_digit(const Table& digits);

/// Reads any non-empty value.
Rule any_value();

}  // namespace textnorm::grammars::cjk
