#pragma once
// What the grammars of the languages that write a decimal comma (German, Spanish, French) share:
// the written forms of numbers, amounts, measures, dates, telephone numbers and addresses as
// classify rules, the whole-text rule that splits a text into tokens, and number words built
// from three-digit groups for the verbalize side. Each language adds its own ordinals, dates with
// month names and times, and its words.

#include "Layer.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace textnorm::grammars::shared {

// MARK: - Classify side

/// A whole number as written: "0", plain digits without a leading zero ("1234567"), or groups
/// of three after a first group of one to three digits, the groups split by ".", a space, a
/// no-break space or a narrow no-break space ("1.234.567", "1 234 567"), or by "," when there
/// are at least two such groups ("1,234,567"). Writes the digits alone.
Rule integer_as_digits();
/// The same below a million (at most two groups): the whole part of a fraction.
Rule integer_below_million();
/// Digits read as one string after a decimal separator ("5", "25", "05").
Rule fraction_digits();

/// The cost every class adds to its unit, below a word's: a class reading beats the same text
/// read as words.
constexpr float kClassCost = 0.5F;
/// A word as written costs this much beside its unit.
constexpr float kWordCost = 1.0F;

/// tokens { cardinal { negative: "-" integer: "1234" } }
Rule cardinal_token();
/// tokens { decimal { negative: "-" integer_part: "3" fractional_part: "5" quantity: "Mio." } }
/// with a comma ("3,5") or, where the digits after it cannot be a thousands group, a dot ("3.5").
/// `quantities` maps the written scale words ("Mio.", "millions") to themselves or a canonical
/// form (may be empty).
Rule decimal_token(const Table& quantities);
/// A number and a unit: tokens { measure { cardinal|decimal|fraction { … } units: "km" } },
/// the unit written after the number, with or without a space ("5 km", "50%", "-5 °C").
Rule measure_token(const Table& units);
/// An amount: tokens { money { currency: "€" integer_part: "12" fractional_part: "50"
/// quantity: "Mio." preserve_order: true } }, the symbol or code before or after the number
/// ("12,50 €", "€12,50", "12 €", "$5", "3,5 Mio. €"). `currencies` maps what is written to the
/// currency's key.
Rule money_token(const Table& currencies, const Table& quantities);
/// An amount with its sign after it, then a no-break space (or a narrow one) and a number the
/// classes read ("20 €\u00A02 Bücher", "12,50 €\u00A021 personnes"): the sign is the amount's,
/// not the next number's, as it is with a plain space between. Two tokens, the no-break space
/// between them dropped as white space between tokens is.
Rule sign_then_number_token(const Table& currencies, const Rule& classes);
/// A whole number before a noun of `nouns` (their `in` column): tokens { measure { cardinal {
/// integer: "21" } units: "casas" } }, so that the number can agree with the noun. `number` reads
/// the written number and writes its digits.
Rule counted_noun_token(const Rule& number, const Table& nouns);
/// "1939-1945", "1939–1945": a range of two years, with a hyphen or an en dash: tokens { date {
/// year: "1939" end_year: "1945" } }.
Rule year_range_token();
/// The marks written between the two ends of a range: a hyphen or an en dash.
Rule range_dashes();
/// "10-20", "10–20": two numbers of up to three digits, a range of pages or ages or a score,
/// said as two numbers with `to` between them ("à", "a", which say a score too): three tokens,
/// the middle one the word as a `name`; the second number may carry a unit of `units` ("5-10
/// km"). Where `to` is a word of ranges alone, keep the rule to pairs that run upward
/// (`digits::without_falling_pair`).
Rule number_range_token(const std::string& to, const Table& units);
/// "1/2", "3/4", "2 1/2", "½" …: tokens { fraction { integer_part: "2" numerator: "1"
/// denominator: "2" preserve_order: true } }, denominators 2 to 10.
Rule fraction_token();
/// Numeric dates, day first: "05.03.2024", "5.3.2024", "05/03/2024", "05-03-2024" and ISO
/// "2024-03-05": tokens { date { day: "5" month: "3" year: "2024" preserve_order: true } } (the
/// day and month without their leading zeros).
Rule numeric_date_token();
/// A day of the month 1–31 as digits without a leading zero, from "1"–"31" or "01"–"09".
Rule day_digits();
/// A month 1–12 as digits without a leading zero, from "1"–"12" or "01"–"09".
Rule month_digits();
/// A year of four digits, 1000–2999.
Rule year_digits();
/// Hours 0–23 and minutes 00–59 as written ("7", "07", "14"; "05", "30"), written without
/// leading zeros.
Rule hour_digits();
Rule minute_digits();
/// Telephone numbers: a leading "+" and a country code, or a leading 0, then groups of digits
/// split by spaces, "-", "." or "/" ("030 12345678", "+49 30 1234567", "01 23 45 67 89",
/// "(030) 1234567"): tokens { telephone { number_part: "+49 30 1234567" } } as written, without
/// the brackets.
Rule telephone_token();
/// E-mail addresses and web addresses ("name@example.com", "https://www.example.de/path",
/// "www.example.fr"): tokens { electronic { address: "…" } } as written.
Rule electronic_token();

/// The whole text as tokens: white space between tokens removed, punctuation at the edges of a
/// run split off as `name` tokens, `classes` (solid runs, which may hold white space of their
/// own) offered for each run, and any other run kept as written (`name`). Each run costs 1, so
/// the reading with fewest runs wins, then the cheapest.
Rule classify_text(const Rule& classes);
/// The same, with `last` offered as well for the run that ends the text, with no mark after it
/// ("Heute ist der 1.": the stop is both the ordinal's and the sentence's).
Rule classify_text(const Rule& classes, const Rule& last);

/// The edge punctuation the whole-text rule splits off, and white space.
extern const char* const kEdgePunctuation;
extern const char* const kWhiteSpace;

/// One or more spaces (any white space) inside a class: the classify side drops them.
Rule gap();
/// Optional white space inside a class.
Rule optional_gap();

// MARK: - Verbalize side

/// A group's words: `words(n, position)` for n in 1..999 at position 0 (units), 1 (thousands),
/// 2 (millions), 3 (10^9), 4 (10^12), written as the group stands in the number, with its scale
/// word and any separator before it (the leading group gets `leading` set).
using GroupWords = std::function<std::string(int n, int position, bool leading)>;

/// Reads "0" or digits without a leading zero, up to 3 × `groups` digits, and writes the
/// number from its groups: the leading group by `words(n, position, true)`, each lower nonzero
/// group by `words(n, position, false)`, zero groups by nothing; "0" writes `zero`.
Rule number_from_groups(int groups, const GroupWords& words, const std::string& zero);

/// Reads exactly one digit and writes the row's word for it.
Rule digit_words(const Table& digits, const std::string& separator);

/// The text of a table cell for `n` (digits.tsv-style tables keyed by the number).
std::string cell(const Table& rows, int n);
/// The output of the row whose input is `key` ("" when none).
std::string lookup(const Table& rows, const std::string& key);
/// A cell holding "singular|plural" split in two (a cell without "|" is both).
std::pair<std::string, std::string> singular_plural(const std::string& cell);
/// Digit strings other than exactly "1" (for plural agreement).
Rule not_one();
/// Whole numbers of a million or more whose last six digits are zeros ("1000000", "25000000"),
/// after which Spanish and French put "de" before the noun.
Rule exact_millions();
/// The row's `in` column of every row (a list table).
std::vector<std::string> keys(const Table& rows);
/// The maps from a key of a "key<TAB>singular|plural" table to " singular" and to " plural"; with
/// `only`, the rows it lists (`keep`) or the others.
std::pair<Rule, Rule> noun_maps(const Table& names, const std::vector<std::string>& only = {}, bool keep = false);
/// Verbalize side of `counted_noun_token`: the count as `count` writes it, then the noun as
/// written, for the nouns of `nouns` (their `in` column).
Rule counted_noun(const Rule& count, const Table& nouns);
/// The rows as a map, each output after one space.
Rule spaced_map(const Table& rows);
/// An address as written, its signs said with the words of a words.tsv table ("dot", "at",
/// "slash", "dash", "underscore", "colon") and its digits by `digit`.
Rule electronic_reading(const Table& words, const std::function<std::string(int)>& digit);
/// A telephone number digit by digit, the written groups split by commas; "+" said as `plus`;
/// a `prefix` field before it is said as written.
Rule telephone_digits(const Rule& digit_word, const std::string& plus);

}  // namespace textnorm::grammars::shared
