#pragma once
// Digits of a script beside the ASCII ones, and small numbers as written in dates and times in
// any digit script: `digit` reads one digit and writes the ASCII digit.

#include "Layer.hpp"

namespace textnorm::grammars::digits {

/// One digit from `first` to 9, ASCII or the script's (`glyphs`, the script's 0 to 9), written
/// as the ASCII digit.
Rule script_digit(const char* const (&glyphs)[10], int first);

/// "1".."last" and "01".."09" (from `first`, which may be 0) written without the leading zero.
Rule small_number(const Rule& digit, int first, int last);
/// Exactly two digits "00".."last", written without the leading zero (minutes, seconds).
Rule two_digits(const Rule& digit, int last);

/// Every text except those that open with a falling pair: a number of up to three digits of
/// `digit` (no leading zero), one of `dashes`, and a number of up to three digits no greater
/// than the first that no further digit follows ("2-1", "0-0", "3-3", "20-10 km"). Composed
/// before a range rule, it keeps the range to numbers that run upward: a score or a falling
/// pair is no range.
Rule without_falling_pair(const Rule& digit, const Rule& dashes);

}  // namespace textnorm::grammars::digits
