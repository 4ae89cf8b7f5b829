#pragma once
// English number words of the spoken-form side: every spoken-form class builds its numbers with
// these. Words are lower case, single-spaced, without hyphens or commas.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/Int128.hpp"

namespace textnorm::tn::en {

/// The words of a group from 0 to 1999 ("twelve hundred thirty four"); empty for 0.
std::string chunk_to_words(std::uint32_t n);

/// The plain reading of any signed 64-bit value, never with "and".
std::string number_to_words(std::int64_t n);

/// The reading with "and" in the last group ("one hundred and five"). Defined for values below
/// 2 × 10^21, where the quintillion multiplier still fits one group; see `fits_and_reading`.
std::string number_to_words_and(UInt128 n);

/// Whether `number_to_words_and` can read the value (it is below 2 × 10^21).
bool fits_and_reading(UInt128 n);

/// The digit words of the ASCII digits of the text, everything else skipped.
std::string spell_digits(std::string_view text);

/// The same, zero said "oh" as in a telephone number ("0134" oh one three four).
std::string spell_telephone_digits(std::string_view text);

/// Ordinal words of cardinal words ("twenty one" → "twenty first").
std::string cardinal_to_ordinal(std::string_view words);

/// The ordinal words of a signed 64-bit value ("minus fifth" for -5).
std::string number_to_ordinal_words(std::int64_t n);

}  // namespace textnorm::tn::en
