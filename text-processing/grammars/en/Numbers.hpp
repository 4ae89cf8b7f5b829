#pragma once
// English number words for the verbalize grammar, read from ASCII digits. Every reading writes
// each of its words after one space (" one hundred and five"): the driver collapses the spaces
// between tokens and trims the text's ends, so readings join without knowing their neighbours.

#include "Layer.hpp"

namespace textnorm::grammars::en {

/// One digit → its word.
Rule digit_word();
/// One or more digits → a word for each ("007" → " zero zero seven").
Rule spelled_digits();
/// "0", or digits without a leading zero (up to 21 of them) → the number in words; with `and`,
/// "and" after the last hundred when something follows it (" one hundred and five").
Rule number_words(bool with_and);
/// Exactly two digits "00" to "99" read as a number ("05" → " five"; "00" → nothing).
Rule two_digit_words();
/// 1 to 99 without a leading zero.
Rule below_hundred();

}  // namespace textnorm::grammars::en
