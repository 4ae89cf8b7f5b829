// The French classify grammar: the shared written forms of numbers, amounts, measures, numeric
// dates, telephone numbers and addresses, and French ordinals ("1er", "1re", "2e", "XXIe"), dates
// with month names ("5 mars 2024", "1er mai") and times ("14h30", "14 h 30", "14:30"). Every other
// word is kept as written.

#include "Languages.hpp"
#include "fr/Numbers.hpp"
#include "shared/DecimalComma.hpp"

#include <string>

namespace textnorm::grammars::fr {

namespace {

using namespace shared;

/// The Roman numerals I to XLIX, written as their digits ("L" alone would read "Le" as an ordinal).
Rule roman_number() {
    const char* const ones[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    const char* const tens[] = {"", "X", "XX", "XXX", "XL", "L"};
    Table rows;
    for (int n = 1; n < 50; ++n) rows.push_back({std::string(tens[n / 10]) + ones[n % 10], std::to_string(n), 0.0F});
    return string_map(rows);
}

Rule ordinal_number() {
    const Rule d = digit();
    return byte_range('1', '9') + d.repeat(0, 14);
}

/// "1er", "1re", "1ère", "2e", "2ème", "2nd", "2nde", "XXIe", "Ier".
Rule ordinal_token() {
    const Rule masculine_first = tag("integer", accept("1") | cross("I", "1")) + remove(accept("er") | accept("\u1D49\u02B3")) + tag("gender", insert("m"));
    const Rule feminine_first = tag("integer", accept("1") | cross("I", "1")) + remove(accept("re") | accept("ère") | accept("\u02B3\u1D49")) + tag("gender", insert("f"));
    const Rule other = tag("integer", compose(ordinal_number(), not_one()) | compose(roman_number(), not_one())) +
                       remove(accept("e") | accept("ème") | accept("\u1D49")) + tag("gender", insert("m"));
    const Rule second = tag("integer", accept("2")) + remove(accept("nd") | accept("nde")) + tag("gender", insert("m"));
    return tag_token(tag_group("ordinal", masculine_first | feminine_first | other | second)).weight(kClassCost);
}

Rule date_token() {
    const Rule day = tag("day", day_digits() + remove("er").ques());
    const Rule month = tag("month", string_map(table("fr/months.tsv")));
    const Rule year = tag("year", year_digits());
    const Rule with_day = day + gap() + month + (gap() + year).ques();
    return tag_token(tag_group("date", with_day | (month + gap() + year))).weight(kClassCost);
}

Rule time_token() {
    const Rule hours = tag("hours", hour_digits());
    const Rule minutes = tag("minutes", minute_digits());
    const Rule h = optional_gap() + remove("h") + optional_gap();
    const Rule with_h = hours + h + minutes.ques();
    const Rule colon = hours + remove(":") + minutes;
    return tag_token(tag_group("time", with_h | colon)).weight(kClassCost);
}

Table quantities() {
    return Table{{"millions", "millions", 0.0F}, {"million", "million", 0.0F}, {"milliards", "milliards", 0.0F},
                 {"milliard", "milliard", 0.0F}};
}

/// The scale words of an amount ("3,5 M€", "2 millions €"), always written plural.
Table amount_quantities() {
    return Table{{"millions", "millions", 0.0F}, {"million", "millions", 0.0F}, {"M", "millions", 0.0F},
                 {"milliards", "milliards", 0.0F}, {"milliard", "milliards", 0.0F}, {"Md", "milliards", 0.0F},
                 {"Mds", "milliards", 0.0F}};
}

/// "1 fille", "21 personnes", "2 001 personnes": a whole number as written (grouped or not, no
/// leading zero) ending in one (not 11, 71 or 91) before a feminine noun the table knows, whose
/// "un" is then "une".
Rule one_feminine_token() {
    const Rule d = digit();
    const Rule ending_in_one = accept("1") | (d.star() + chars("2345689") + accept("1")) | (d.plus() + chars("07") + accept("1"));
    return counted_noun_token(compose(integer_as_digits(), ending_in_one), feminine_nouns());
}

}  // namespace

Rule classify() {
    const Rule classes = cardinal_token() | decimal_token(quantities()) | measure_token(table("fr/units.tsv")) |
                         money_token(table("fr/currencies.tsv"), amount_quantities()) | fraction_token() | numeric_date_token() |
                         telephone_token() | electronic_token() | ordinal_token() | date_token() | time_token() | year_range_token() | number_range_token("à", table("fr/units.tsv"));
    const Rule all = classes | one_feminine_token();
    return classify_text(all | sign_then_number_token(table("fr/currencies.tsv"), all));
}

}  // namespace textnorm::grammars::fr
