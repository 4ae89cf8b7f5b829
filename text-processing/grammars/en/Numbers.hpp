#pragma once
// English number words for the verbalize grammar, read from ASCII digits. Every reading writes
// each of its words after one space (" one hundred and five"): the driver collapses the spaces
// between tokens and trims the text's ends, so readings join without knowing their neighbours.

#include "Layer.hpp"

namespace textnorm::grammars::en {

/// How a number's last group is said.
enum class Reading {
    plain,     // "one hundred five", "two thousand five"
    with_and,  // "one hundred and five", "two thousand five"
    amount,    // "one hundred and five", "two thousand and five" (amounts of money)
};

/// One digit → its word.
Rule digit_word();
/// One or more digits → a word for each ("007" → " zero zero seven").
Rule spelled_digits();
/// "0", or digits without a leading zero (up to 21 of them) → the number in words.
Rule number_words(Reading reading);
/// Exactly two digits "00" to "99" read as a number ("05" → " five"; "00" → nothing).
Rule two_digit_words();
/// 1 to 99 without a leading zero.
Rule below_hundred();
/// The number's words with the last one made ordinal (" twenty first", " one thousandth").
Rule ordinal_words();
/// A year of four digits, or of one to three, as said ("1984" → " nineteen eighty four",
/// "2005" → " two thousand five", "1905" → " nineteen oh five", "2000" → " two thousand").
Rule year_words();
/// The words a reading writes with the last one replaced by its row of the table (the last
/// word must have a row).
Rule last_word(const Rule& words, const Table& rows);

}  // namespace textnorm::grammars::en
