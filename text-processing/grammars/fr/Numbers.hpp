#pragma once
// French number words over ASCII digits (traditional hyphenation), from numbers.tsv, tens.tsv and
// scales.tsv. Every word is written after one space; the driver collapses them.

#include "Layer.hpp"

#include <string>

namespace textnorm::grammars::fr {

/// How a number is said: alone, or before a feminine noun ("vingt et une heures").
enum class Form { final, feminine };

/// 0 to 999 in words; `before_thousand` drops the plural of "quatre-vingts" and "cents"
/// ("quatre-vingt mille", "deux cent mille").
std::string words(int n, Form form, bool before_thousand = false);
/// "0", or up to fifteen digits without a leading zero → the number.
Rule cardinal(Form form);
/// The feminine nouns of fr/feminine-nouns.tsv in the singular and the plural ("fille",
/// "filles"; "fois" stays).
Table feminine_nouns();
/// The same up to 999 999.
Rule below_million(Form form);
/// 0 to 99 without a leading zero.
Rule below_hundred_words(Form form);
/// Exactly one digit → its word.
Rule digit_word();
/// The ordinal of 2 up to fifteen digits ("deuxième", "millième", "deux millionième"), after a
/// space.
Rule ordinal_any();
/// The ordinal of 1 to 999 999 ("premier", "vingt et unième", "centième"); `feminine` for 1.
std::string ordinal_words(int n, bool feminine);

}  // namespace textnorm::grammars::fr
