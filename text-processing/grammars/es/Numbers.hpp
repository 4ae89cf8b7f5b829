#pragma once
// Spanish number words over ASCII digits, from numbers.tsv, tens.tsv, hundreds.tsv, apocope.tsv,
// feminine.tsv and scales.tsv. Every word is written after one space; the driver collapses them.

#include "Layer.hpp"

#include <string>

namespace textnorm::grammars::es {

/// How a number ends: as said alone ("veintiuno"), before "mil", "millón" or a masculine noun
/// ("veintiún"), or before a feminine noun ("veintiuna", "doscientas").
enum class Form { final, apocope, feminine };

/// 0 to 999 in words, without spaces before or after.
std::string words(int n, Form form);
/// "0", or up to fifteen digits without a leading zero → the number (long scale: "mil millones").
Rule cardinal(Form form);
/// The same up to 999 999 (amounts, measures, years: a smaller machine).
Rule below_million(Form form);
/// 0 to 99 (the cents, minutes, days).
Rule below_hundred_words(Form form);
/// Exactly one digit → its word.
Rule digit_word();
/// Ordinal words for 1 to 9999 ("vigésimo primero", "milésimo", "dosmilésimo"); `feminine` ends each word in -a, `apocope`
/// shortens "primero" and "tercero" to "primer" and "tercer".
std::string ordinal_words(int n, bool feminine, bool apocope);
/// 1 to 9999 as digits → the ordinal words, each after a space, as `ordinal_words` writes them.
Rule ordinal(bool feminine, bool apocope);

}  // namespace textnorm::grammars::es
