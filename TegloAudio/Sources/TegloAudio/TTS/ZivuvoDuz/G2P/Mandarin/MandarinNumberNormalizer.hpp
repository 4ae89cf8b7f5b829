#pragma once
// Digits in Mandarin text written out as Chinese numerals: dates, clock times, money,
// percentages, fractions, decimals and whole numbers, by fourteen rewrite passes in a fixed
// order. Pure functions. Each pass is a scan that reads every character a bounded number of times,
// so a run of digits of any length takes time in proportion to its length and nothing can fail.

#include <cstdint>
#include <string>
#include <string_view>

namespace teglo::MandarinNumberNormalizer {

std::string normalize(std::string_view text);
/// The same passes as regular expressions, each compiled anew on this call: the reference the
/// scans are checked and measured against. A match that runs too long throws `RegexError`.
std::string normalizeCompilingEachCall(std::string_view text);
/// A whole number in Chinese numerals; from 10^16 on (in magnitude) digit by digit.
std::string cardinal(std::int64_t n);
/// Digits with an optional decimal point.
std::string decimal(std::string_view text);
/// Each decimal digit (of any script) as its numeral, "-" as 负, "." as 点; the rest dropped.
std::string digitString(std::string_view text);

}  // namespace teglo::MandarinNumberNormalizer
