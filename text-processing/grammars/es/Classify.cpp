// The Spanish classify grammar: the shared written forms of numbers, amounts, measures,
// numeric dates, telephone numbers and addresses, and Spanish ordinals ("1.º", "1.ª", "1.er"),
// dates with month names ("5 de marzo de 2024") and times ("14:30", "14:30 h"). Every other word
// is kept as written.

#include "Languages.hpp"
#include "shared/DecimalComma.hpp"

namespace textnorm::grammars::es {

namespace {

using namespace shared;

/// 1 to 100 as digits.
Rule ordinal_number() {
    Table rows;
    for (int n = 1; n <= 100; ++n) rows.push_back({std::to_string(n), std::to_string(n), 0.0F});
    return string_map(rows);
}

/// "1.º", "1º" (masculine), "1.ª", "1ª" (feminine), "1.er", "1er", "3.er" (the short masculine form).
Rule ordinal_token() {
    const Rule masculine = accept(".").ques() + accept("\u00BA");
    const Rule feminine = accept(".").ques() + accept("\u00AA");
    const Rule short_form = accept(".").ques() + accept("er");
    const Rule marker = tag("gender", (remove(masculine) + insert("m")) | (remove(feminine) + insert("f")) | (remove(short_form) + insert("apocope")));
    return tag_token(tag_group("ordinal", tag("integer", ordinal_number()) + marker)).weight(kClassCost);
}

Rule month_name() { return string_map(table("es/months.tsv")); }

Rule date_token() {
    const Rule day = tag("day", day_digits() + (remove(accept(".").ques() + accept("\u00BA")) | remove("er")).ques());
    const Rule of = gap() + remove("de") + gap();
    const Rule month = tag("month", month_name());
    const Rule year = tag("year", year_digits());
    const Rule with_day = day + of + month + (of + year).ques();
    const Rule month_year = month + of + year;
    return tag_token(tag_group("date", with_day | month_year)).weight(kClassCost);
}

Rule time_token() {
    const Rule separator = remove(":") | remove(".");
    const Rule hours = tag("hours", hour_digits());
    const Rule minutes = tag("minutes", minute_digits());
    const Rule suffix = optional_gap() + remove(accept("h") | accept("hs") | accept("horas"));
    // "14.30" is a time only with its "h"; "14:30" always.
    const Rule colon = hours + remove(":") + minutes + suffix.ques();
    const Rule dotted = hours + separator + minutes + suffix;
    return tag_token(tag_group("time", colon | dotted)).weight(kClassCost);
}

/// "21 años", "21 casas": a whole number before a noun of known gender, so that the number agrees
/// with it ("veintiún años", "veintiuna casas").
Rule noun_count_token() {
    Table nouns = table("es/masculine-nouns.tsv");
    const Table& feminine = table("es/feminine-nouns.tsv");
    nouns.insert(nouns.end(), feminine.begin(), feminine.end());
    return shared::counted_noun_token(integer_as_digits(), nouns);
}

Table quantities() {
    return Table{{"millones", "millones", 0.0F}, {"millón", "millón", 0.0F}, {"mil millones", "mil millones", 0.0F},
                 {"billones", "billones", 0.0F}};
}

/// The scale words of an amount ("3,5 M€", "2 millones de €"), always written plural.
Table amount_quantities() {
    return Table{{"millones", "millones", 0.0F}, {"millón", "millones", 0.0F}, {"mill.", "millones", 0.0F},
                 {"M", "millones", 0.0F}, {"mil millones", "mil millones", 0.0F}, {"billones", "billones", 0.0F},
                 {"billón", "billones", 0.0F}};
}

}  // namespace

Rule classify() {
    const Rule classes = cardinal_token() | decimal_token(quantities()) | measure_token(table("es/units.tsv")) |
                         money_token(table("es/currencies.tsv"), amount_quantities()) | fraction_token() | numeric_date_token() |
                         telephone_token() | electronic_token() | ordinal_token() | date_token() | time_token() | noun_count_token();
    return classify_text(classes);
}

}  // namespace textnorm::grammars::es
