#pragma once
// Digits in Mandarin text written out as Chinese numerals: dates, clock times, money,
// percentages, fractions, decimals and whole numbers, by fourteen rewrite passes in a fixed
// order. Pure functions; the patterns are compiled once, on first use, and shared read-only.

#include <cstdint>
#include <string>
#include <string_view>

namespace teglo::MandarinNumberNormalizer {

std::string normalize(std::string_view text);
/// The same passes with each pattern compiled anew on this call (kept to measure the cost).
std::string normalizeCompilingEachCall(std::string_view text);
/// A whole number in Chinese numerals; from 10^16 on (in magnitude) digit by digit.
std::string cardinal(std::int64_t n);
/// Digits with an optional decimal point.
std::string decimal(std::string_view text);
/// Each decimal digit (of any script) as its numeral, "-" as 负, "." as 点; the rest dropped.
std::string digitString(std::string_view text);

}  // namespace teglo::MandarinNumberNormalizer
