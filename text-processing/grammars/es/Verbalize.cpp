// The Spanish verbalize grammar: one token, as the driver serialises it, in words.

#include "Languages.hpp"
#include "es/Nouns.hpp"
#include "es/Numbers.hpp"
#include "shared/DecimalComma.hpp"

#include <algorithm>
#include <string>

namespace textnorm::grammars::es {

namespace {

using namespace shared;

std::string word(const std::string& key) { return lookup(table("es/words.tsv"), key); }

Rule any_value() { return byte_range(1, 255).plus(); }

/// The scale words an amount is written with, as classify writes them.
Rule quantity_words() { return insert(" ") + (accept("millones") | accept("mil millones") | accept("billones")); }

/// The digits after the decimal comma: a number when it has no leading zero and at most three
/// digits ("3,14": "catorce"), else digit by digit ("3,05": "cero cinco").
Rule fractional_words() {
    const Rule as_number = compose(byte_range('1', '9') + digit().repeat(0, 2), below_million(Form::final));
    return as_number | digit_word().plus().weight(0.5F);
}

Rule negative() { return field("negative", cross("-", " " + word("minus"))); }

Rule cardinal_class() {
    return group("cardinal", (negative().ques() + field("integer", cardinal(Form::final))) |
                                 field("digits", digit_word().plus()));
}

/// `whole`: the integer part up to fifteen digits, else below a million (amounts and measures).
Rule decimal_reading(bool whole = false) {
    return negative().ques() + field("integer_part", whole ? cardinal(Form::final) : below_million(Form::final)) + insert(" " + word("comma")) +
           field("fractional_part", fractional_words()) + field("quantity", any_value()).ques();
}

Rule decimal_class() { return group("decimal", decimal_reading(true)); }

/// "un medio", "tres cuartos"; with a whole part, "dos y medio".
Rule fraction_reading() {
    const Table names{{"2", "medio|medios"}, {"3", "tercio|tercios"}, {"4", "cuarto|cuartos"}, {"5", "quinto|quintos"},
                      {"6", "sexto|sextos"}, {"7", "séptimo|séptimos"}, {"8", "octavo|octavos"},
                      {"9", "noveno|novenos"}, {"10", "décimo|décimos"}};
    Rule one;
    Rule many;
    for (const Row& row : names) {
        const auto [singular, plural] = singular_plural(row.out);
        one = one | (remove(row.in) + insert(" " + singular));
        many = many | (remove(row.in) + insert(" " + plural));
    }
    const Rule alone = (field("numerator", cross("1", " un")) + field("denominator", one)) |
                       (field("numerator", compose(not_one(), below_million(Form::final))) + field("denominator", many));
    const Rule half_after_whole = field("numerator", remove("1")) + field("denominator", cross("2", " " + word("and") + " medio"));
    const Rule after_whole = (insert(" " + word("and")) + alone);
    const Rule whole = field("integer_part", below_million(Form::final));
    return negative().ques() + ((whole + (half_after_whole | after_whole.weight(0.1F))) | alone);
}

Rule fraction_class() { return group("fraction", fraction_reading()); }

/// A whole number before a noun of that gender ("un", "veintiún", "una"): exactly one, or any other.
Rule count_of_one(Form form) { return compose(accept("1"), below_hundred_words(form)); }
/// Any other count, "de" after a whole number of millions ("un millón de euros").
Rule count_of_many(Form form) {
    // A whole number of millions is also read without "de", at a higher cost.
    return compose(not_one(), cardinal(form)).weight(0.1F) |
           (compose(exact_millions(), cardinal(form)) + insert(" " + word("of")));
}

Rule measure_class() {
    const auto [singular, plural] = noun_maps(table("es/unit-names.tsv"), {"%"}, false);
    const Rule minus = negative().ques();
    // A whole number before a masculine noun reads as before a unit: "veintiún años", "un día";
    // a unit's own name comes first ("un km" is "un kilómetro").
    const Rule masculine = (insert(" ") + masculine_noun()).weight(0.05F);
    const Rule units_one = field("units", singular | masculine);
    const Rule units_many = field("units", plural | masculine);
    const Rule counted = (group("cardinal", minus + field("integer", count_of_one(Form::apocope))) + units_one) |
                         (group("cardinal", minus + field("integer", count_of_many(Form::apocope))) + units_many) |
                         (group("decimal", decimal_reading(true)) + units_many) |
                         (group("fraction", fraction_reading()) + insert(" " + word("of")) + units_one);
    // Before a feminine noun: "una casa", "veintiuna casas", "doscientas páginas".
    const Rule feminine = group("cardinal", field("integer", count_of_one(Form::feminine) | count_of_many(Form::feminine))) +
                          field("units", (insert(" ") + feminine_noun()).weight(0.05F));
    // "cincuenta por ciento", "uno por ciento".
    const Rule percent = field("units", cross("%", " por ciento"));
    const Rule percentage = (group("cardinal", minus + field("integer", cardinal(Form::final))) | group("decimal", decimal_reading(true)) |
                             group("fraction", fraction_reading())) + percent;
    // "uno o dos gatos", "una o dos personas": the first number, not before the noun, whole.
    const Rule joiner = field("joiner", insert(" ") + any_value());
    const auto pair = [&](Form first, Form second, const Rule& noun) {
        return group("cardinal", field("integer", count_of_one(first) | count_of_many(first))) + joiner +
               group("cardinal", field("integer", count_of_one(second) | count_of_many(second))) +
               field("units", insert(" ") + noun) + order();
    };
    const Rule pairs = pair(Form::final, Form::apocope, masculine_noun()) |
                       pair(Form::feminine, Form::feminine, feminine_noun());
    return group("measure", counted | percentage | feminine | pairs);
}

/// "01" to "99" (the cents) → words before a masculine noun, with the noun's number.
std::pair<Rule, Rule> cents_words() {
    Table one;
    Table many;
    for (int n = 1; n <= 99; ++n) {
        std::string digits = std::to_string(n);
        if (n < 10) digits.insert(0, "0");
        (n == 1 ? one : many).push_back({digits, " " + words(n, Form::apocope), 0.0F});
    }
    return {string_map(one), string_map(many)};
}

Rule money_class() {
    const Table& names = table("es/currency-names.tsv");
    const Table& minor = table("es/currency-minor.tsv");
    const std::vector<std::string> feminine = keys(table("es/currency-feminine.tsv"));
    const auto [cent_one, cent_many] = cents_words();
    Rule readings;
    for (const bool female : {false, true}) {
        const Form form = female ? Form::feminine : Form::apocope;
        // Per currency: its name after one or many whole units, then its cents.
        Rule after_one;
        Rule after_many;
        Rule cents_only;
        Rule scaled;
        for (const Row& row : names) {
            const bool listed = std::find(feminine.begin(), feminine.end(), row.in) != feminine.end();
            if (listed != female) continue;
            const auto [singular, plural] = singular_plural(row.out);
            const auto [minor_singular, minor_plural] = singular_plural(lookup(minor, row.in));
            const Rule cents = field("fractional_part", remove("00")) |
                               (insert(" " + word("with")) + ((field("fractional_part", cent_one) + insert(" " + minor_singular)) |
                                                              (field("fractional_part", cent_many) + insert(" " + minor_plural))));
            const Rule key = remove(row.in);
            after_one = after_one | (field("currency", key + insert(" " + singular)) + cents.ques());
            after_many = after_many | (field("currency", key + insert(" " + plural)) + cents.ques());
            // "0,50 €": "cincuenta céntimos".
            cents_only = cents_only | (field("currency", key) + ((field("fractional_part", cent_one) + insert(" " + minor_singular)) |
                                                                 (field("fractional_part", cent_many) + insert(" " + minor_plural))));
            scaled = scaled | field("currency", key + insert(" " + word("of") + " " + plural));
        }
        readings = readings | (field("integer_part", count_of_one(form)) + after_one) |
                   (field("integer_part", count_of_many(form)) + after_many);
        readings = readings | (field("integer_part", remove("0")) + cents_only);
        // "3,5 millones de euros", "veintiún millones de euros", "un millón de euros".
        const Rule one_scale = cross("millones", " un millón") | cross("mil millones", " mil millones") |
                               cross("billones", " un billón");
        readings = readings |
                   (field("integer_part", cardinal(Form::final)) + insert(" " + word("comma")) +
                    field("fractional_part", fractional_words()) + field("quantity", quantity_words()) + scaled) |
                   (field("integer_part", compose(not_one(), cardinal(Form::apocope))) + field("quantity", quantity_words()) + scaled) |
                   (field("integer_part", remove("1")) + field("quantity", one_scale) + scaled);
    }
    return group("money", negative().ques() + readings);
}

Rule month_words() { return spaced_map(table("es/month-names.tsv")); }

/// "cinco de marzo de dos mil veinticuatro"; the first of the month is "primero"; "mil
/// novecientos treinta y nueve a mil novecientos cuarenta y cinco".
Rule date_class() {
    const Rule day = field("day", cross("1", " primero") | compose(not_one(), below_hundred_words(Form::final)));
    const Rule month = field("month", month_words());
    const Rule year = field("year", below_million(Form::final));
    const Rule of = insert(" " + word("of"));
    // "1939-1945", "1939–1945": two years, "a" between.
    const Rule to_year = field("end_year", insert(" a") + below_million(Form::final));
    return group("date", (day + of + month + (of + year).ques()) | (month + of + year) | (year + to_year));
}

/// "catorce treinta", "catorce cero cinco", "catorce horas", "una hora".
Rule time_class() {
    const Rule hours = field("hours", below_hundred_words(Form::feminine));
    const Rule whole_hour = field("minutes", remove("0"));
    const Rule below_ten = compose(byte_range('1', '9'), insert(" cero") + below_hundred_words(Form::final));
    const Rule ten_up = compose(byte_range('1', '5') + digit(), below_hundred_words(Form::final));
    const Rule one_hour = field("hours", cross("1", " una")) + whole_hour + insert(" " + word("hour"));
    const Rule on_the_hour = hours + whole_hour + insert(" " + word("hours"));
    const Rule with_minutes = hours + field("minutes", below_ten | ten_up);
    return group("time", one_hour | on_the_hour.weight(0.1F) | with_minutes);
}

/// Digit by digit, the groups as written split by commas; "+" is "más".
Rule telephone_class() { return telephone_digits(digit_word(), word("plus")); }

/// The address as written, its signs said: "punto", "arroba", "barra" …
Rule electronic_class() {
    return electronic_reading(table("es/words.tsv"), [](int n) { return cell(table("es/numbers.tsv"), n); });
}

/// "primero", "primera", "primer"; before a noun the masculine is short ("el primer lugar",
/// "el vigésimo primer puesto", "el centésimo primer lugar").
Rule ordinal_class() {
    const Rule noun = field("noun", insert(" ") + noun_word());
    const Rule short_endings = (field("gender", remove("apocope")) + noun.ques()) | (field("gender", remove("m")) + noun);
    return group("ordinal", (field("integer", ordinal(false, false)) + field("gender", remove("m"))) |
                                (field("integer", ordinal(true, false)) + field("gender", remove("f")) + noun.ques()) |
                                (field("integer", ordinal(false, true)) + short_endings));
}

}  // namespace

Rule verbalize() {
    return token(field("name", any_value()) | cardinal_class() | decimal_class() | fraction_class() | measure_class() |
                 money_class() | date_class() | time_class() | telephone_class() | electronic_class() | ordinal_class());
}

}  // namespace textnorm::grammars::es
