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

}  // namespace textnorm::grammars::digits
