#pragma once
// German number words over ASCII digits, from numbers.tsv, tens.tsv, scales.tsv and
// ordinals.tsv. A number below a million is one word ("zweihundertvierunddreißigtausend"); from a
// million the scale words are nouns of their own. Every word is written after one space.

#include "Layer.hpp"

#include <string>

namespace textnorm::grammars::de {

/// 0 to 999 999 as one word; `attributive` says "ein" for a final 1 ("hundertein" is not
/// used: only 1 itself changes, "ein Euro").
std::string words(long n, bool attributive = false);
/// "0", or up to fifteen digits without a leading zero → the number.
Rule cardinal();
/// The same, agreeing with a feminine noun after it ("zweihunderteine Millionen").
Rule feminine_cardinal();
/// The words of a number that counts a feminine noun: a final "eins" is "eine".
std::string feminine_words(long n);
/// Up to fifteen digits without a leading zero → the ordinal with `ending` ("tausendste",
/// "hundertersten", "millionste").
Rule ordinal_any(const std::string& ending);
/// The same up to 999 999.
Rule below_million();
/// 0 to 99.
Rule below_hundred_words();
/// A year: 1100–1999 in hundreds ("neunzehnhundertneunzig"), every other year as a number.
Rule year_words();
/// Exactly one digit → its word.
Rule digit_word();
/// The ordinal stem of 1 to 999 999 ("erst", "fünft", "zwanzigst"), before its ending.
std::string ordinal_stem(long n);

}  // namespace textnorm::grammars::de
