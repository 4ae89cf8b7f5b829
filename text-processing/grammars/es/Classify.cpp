// The Spanish classify grammar: the shared written forms of numbers, amounts, measures,
// numeric dates, telephone numbers and addresses, and Spanish ordinals ("1.º", "1.ª", "1.er",
// with the noun after them), numbers before the noun they count ("21 casas"), dates with month
// names ("5 de marzo de 2024"), times ("14:30", "14:30 h") and Spanish telephone numbers ("699
// 888 777"). Every other word is kept as written.

#include "Languages.hpp"
#include "es/Nouns.hpp"
#include "shared/DecimalComma.hpp"

namespace textnorm::grammars::es {

namespace {

using namespace shared;

/// 1 to 9999 as digits.
Rule ordinal_number() { return byte_range('1', '9') + digit().repeat(0, 3); }

/// "1.º", "1º" (masculine), "1.ª", "1ª" (feminine), "1.er", "1er", "3.er" (the short masculine
/// form), and the noun after it, with which a masculine ordinal takes its short form ("el 1.º
/// lugar" el primer lugar).
Rule ordinal_token() {
    const Rule masculine = accept(".").ques() + accept("\u00BA");
    const Rule feminine = accept(".").ques() + accept("\u00AA");
    const Rule short_form = accept(".").ques() + accept("er");
    const Rule marker = tag("gender", (remove(masculine) + insert("m")) | (remove(feminine) + insert("f")) | (remove(short_form) + insert("apocope")));
    const Rule noun = gap() + tag("noun", noun_word());
    return tag_token(tag_group("ordinal", tag("integer", ordinal_number()) + marker + noun.ques())).weight(kClassCost);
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

/// "21 años", "21 casas": a whole number before the noun it counts, so that the number agrees
/// with it ("veintiún años", "veintiuna casas"). Below a unit's, an amount's or a time's reading
/// of the same words.
Rule noun_count_token() {
    const Rule counted = tag_group("cardinal", tag("integer", integer_as_digits())) + gap() + tag("units", noun_word());
    return tag_token(tag_group("measure", counted)).weight(kClassCost + 0.1F);
}

/// "1 o 2 personas", "21 y 22 gatos": two numbers joined by "o" or "y" before the noun both
/// count; each agrees with it ("una o dos personas", "veintiuno o veintidós gatos").
Rule noun_pair_token() {
    const Rule number = tag_group("cardinal", tag("integer", integer_as_digits()));
    const Rule joiner = tag("joiner", accept("o") | accept("u") | accept("y"));
    const Rule body = number + gap() + joiner + gap() + number + gap() + tag("units", noun_word()) + tag_order();
    return tag_token(tag_group("measure", body)).weight(kClassCost + 0.1F);
}

/// Spanish telephone numbers: nine digits from 6 to 9 ("699 888 777", "699-888-777", "912 34 56
/// 78", "91 234 56 78", "699888777"). Groups of three split by spaces are also how a large number
/// is written: they are a telephone number only after a word that asks for one ("Llame al 912
/// 345 678", "Tel.: 912 345 678"), which the token keeps as written.
Rule telephone_number_token() {
    const Rule d = digit();
    const Rule lead = chars("6789");
    const auto threes = [&](const Rule& separator) {
        return lead + d.repeat(2, 2) + separator + d.repeat(3, 3) + separator + d.repeat(3, 3);
    };
    const auto pairs = [&](const Rule& separator) {
        return (lead + d.repeat(2, 2) + separator + d.repeat(2, 2) + separator + d.repeat(2, 2) + separator + d.repeat(2, 2)) |
               (lead + d + separator + d.repeat(3, 3) + separator + d.repeat(2, 2) + separator + d.repeat(2, 2));
    };
    const Rule space = accept(" ");
    const Rule marked = threes(accept("-")) | threes(accept(".")) | pairs(accept("-")) | pairs(accept(".")) | pairs(space);
    const Rule plain = threes(space) | (lead + d.repeat(8, 8));
    const Rule context = input_set(table("es/telephone-words.tsv")) + accept(":").ques();
    const Rule with_context = tag("prefix", context) + gap() + tag("number_part", marked | plain);
    return tag_token(tag_group("telephone", tag("number_part", marked))).weight(kClassCost) |
           tag_token(tag_group("telephone", with_context)).weight(kClassCost);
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
                         telephone_token() | electronic_token() | ordinal_token() | date_token() | year_range_token() | number_range_token("a", table("es/units.tsv")) | time_token() | noun_count_token() |
                         noun_pair_token() | telephone_number_token();
    return classify_text(classes | sign_then_number_token(table("es/currencies.tsv"), classes));
}

}  // namespace textnorm::grammars::es
