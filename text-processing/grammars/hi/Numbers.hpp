#pragma once
// Hindi number words with Indian grouping: the units below a thousand, then हज़ार, लाख and करोड़
// in groups of two digits ("2,50,00,000" दो करोड़ पचास लाख); above a crore the crores are
// counted with the same words ("1000000000000" एक लाख करोड़). Every word is written after a
// space.

#include "Layer.hpp"

namespace textnorm::grammars::hi {

/// Reads "0" or digits without a leading zero (up to fourteen) and writes the number's words.
const Rule& number_words();
/// Reads one or more digits and writes each digit's word.
const Rule& digit_words();
/// The word of a table key of hi/words.tsv, with no space before it.
std::string word(const std::string& key);

}  // namespace textnorm::grammars::hi
