// The German verbalize grammar: one token, as the driver serialises it, in words.

#include "Languages.hpp"
#include "de/Numbers.hpp"
#include "shared/DecimalComma.hpp"

#include <string>
#include <utility>

namespace textnorm::grammars::de {

namespace {

using namespace shared;

std::string word(const std::string& key) { return lookup(table("de/words.tsv"), key); }

/// The scale words after an amount or a decimal, as said ("Mio." → " Millionen").
Rule quantity_words() { return spaced_map(table("de/quantities.tsv")); }

Rule any_value() { return byte_range(1, 255).plus(); }

Rule negative() { return field("negative", cross("-", " " + word("minus"))); }

/// "zweihunderteine Millionen", "eine Milliarde".
Rule scale_count() {
    const Rule one = field("integer", cross("1", " eine")) +
                     field("quantity", cross("Millionen", " Million") | cross("Million", " Million") |
                                           cross("Milliarden", " Milliarde") | cross("Milliarde", " Milliarde"));
    const Rule many = field("integer", compose(not_one(), feminine_cardinal())) +
                      field("quantity", cross("Millionen", " Millionen") | cross("Million", " Millionen") |
                                            cross("Milliarden", " Milliarden") | cross("Milliarde", " Milliarden"));
    return one | many;
}

Rule cardinal_class() {
    return group("cardinal", (negative().ques() + field("integer", cardinal())) | field("digits", digit_word().plus()) | scale_count());
}

/// "drei Komma eins vier": the digits after the comma one by one.
Rule decimal_reading(bool whole = false) {
    return negative().ques() + field("integer_part", whole ? cardinal() : below_million()) + insert(" " + word("comma")) +
           field("fractional_part", digit_word().plus()) + field("quantity", quantity_words()).ques();
}

Rule decimal_class() { return group("decimal", decimal_reading(true)); }

/// "ein halb", "drei Viertel", "zweieinhalb", "zwei und drei Viertel".
Rule fraction_reading() {
    const Table names{{"2", "halb"}, {"3", "Drittel"}, {"4", "Viertel"}, {"5", "Fünftel"}, {"6", "Sechstel"},
                      {"7", "Siebtel"}, {"8", "Achtel"}, {"9", "Neuntel"}, {"10", "Zehntel"}};
    Rule denominator;
    for (const Row& row : names) denominator = denominator | (remove(row.in) + insert(" " + row.out));
    const Rule numerator = field("numerator", cross("1", " ein") | compose(not_one(), below_million()));
    const Rule alone = numerator + field("denominator", denominator);
    // "zweieinhalb": glued to the whole number.
    const Rule and_a_half = field("numerator", remove("1")) + field("denominator", cross("2", "einhalb"));
    const Rule whole = field("integer_part", below_million());
    return negative().ques() + ((whole + (and_a_half | (insert(" " + word("and")) + alone).weight(0.1F))) | alone);
}

Rule fraction_class() { return group("fraction", fraction_reading()); }

Rule measure_class() {
    const auto [singular, plural] = noun_maps(table("de/unit-names.tsv"));
    const Rule minus = negative().ques();
    const Rule one = field("integer", cross("1", " ein"));
    const Rule many = field("integer", compose(not_one(), cardinal()));
    const Rule number = (group("cardinal", minus + one) + field("units", singular)) |
                        (group("cardinal", minus + many) + field("units", plural)) |
                        (group("decimal", decimal_reading(true)) + field("units", plural)) |
                        (group("fraction", fraction_reading()) + field("units", singular));
    // "eine Katze", "ein Hund", "ein Haus": the nominative indefinite article of the noun's gender.
    Table feminine;
    Table other;
    for (const Row& row : table("de/nouns.tsv")) (row.out == "f" ? feminine : other).push_back(row);
    const Rule one_noun = counted_noun(cross("1", " eine"), feminine) | counted_noun(cross("1", " ein"), other);
    // After a word that fixes the case: "mit einem Hund", "mit einer Katze", "für einen Hund",
    // "für eine Katze", "für ein Haus".
    Table masculine;
    Table neuter;
    for (const Row& row : other) (row.out == "m" ? masculine : neuter).push_back(row);
    const Rule prefix = field("prefix", insert(" ") + any_value());
    const Rule dative = field("case", remove("dat")) +
                        (counted_noun(cross("1", " einer"), feminine) | counted_noun(cross("1", " einem"), other));
    const Rule accusative = field("case", remove("acc")) +
                            (counted_noun(cross("1", " eine"), feminine) | counted_noun(cross("1", " einen"), masculine) |
                             counted_noun(cross("1", " ein"), neuter));
    const Rule in_case = prefix + (dative | accusative) + order();
    return group("measure", number | one_noun | in_case);
}

/// "01" to "99".
Rule two_digits() {
    Table rows;
    for (int n = 1; n <= 99; ++n) {
        std::string digits = std::to_string(n);
        if (n < 10) digits.insert(0, "0");
        rows.push_back({digits, " " + words(n), 0.0F});
    }
    return string_map(rows);
}

/// "zwölf Euro fünfzig", "ein Euro", "fünfzig Cent", "drei Komma fünf Millionen Euro".
Rule money_class() {
    const Table& names = table("de/currency-names.tsv");
    const Table& minor = table("de/currency-minor.tsv");
    const auto [one_name, many_name] = noun_maps(names);
    const Rule cents = field("fractional_part", remove("00") | two_digits());
    const Rule one = field("integer_part", cross("1", " ein"));
    const Rule many = field("integer_part", compose(not_one(), cardinal()));
    Rule readings = (one + field("currency", one_name) + cents.ques()) | (many + field("currency", many_name) + cents.ques());
    // Cents other than none and one.
    const Rule some_cents = (chars("123456789") + digit().ques()) | (accept("0") + chars("23456789"));
    Rule cents_only;
    for (const Row& row : minor) {
        const auto [singular, plural] = singular_plural(row.out);
        cents_only = cents_only | (field("currency", remove(row.in)) +
                                   field("fractional_part", (cross("01", " ein") + insert(" " + singular)) |
                                                            (compose(some_cents, two_digits()) + insert(" " + plural))));
    }
    // An amount below one with cents is said in cents alone ("fünfzig Cent").
    readings = readings.weight(0.01F) | (field("integer_part", remove("0")) + cents_only);
    // With a scale word: "drei Komma fünf Millionen Euro", "zwei Millionen Euro", "eine Million Euro".
    const Rule one_scale = cross("Millionen", " Million") | cross("Million", " Million") |
                           cross("Milliarden", " Milliarde") | cross("Milliarde", " Milliarde");
    readings = readings | (field("integer_part", compose(not_one(), feminine_cardinal())) +
                           (insert(" " + word("comma")) + field("fractional_part", digit_word().plus())).ques() +
                           field("quantity", quantity_words()) + field("currency", many_name)) |
               (field("integer_part", cross("1", " eine")) + field("quantity", one_scale) + field("currency", many_name)) |
               (field("integer_part", cross("1", " eins")) + insert(" " + word("comma")) +
                field("fractional_part", digit_word().plus()) + field("quantity", quantity_words()) +
                field("currency", many_name));
    return group("money", negative().ques() + readings);
}

/// The ordinal's words with its ending: "fünften" after "am", "fünfte" after "der", "fünfter"
/// alone.
Rule ordinal_words(const std::string& ending, int last) {
    Table rows;
    for (int n = 1; n <= last; ++n) rows.push_back({std::to_string(n), ordinal_stem(n) + ending, 0.0F});
    return string_map(rows);
}

/// The article as written, then the ordinal with the ending it asks for; a day of the month
/// also after "bis" and "ab" ("vom ersten bis dritten Mai").
Rule after_article(const std::string& key, int last) {
    Table words = table("de/articles.tsv");
    if (key == "day") {
        const Table& prepositions = table("de/day-prepositions.tsv");
        words.insert(words.end(), prepositions.begin(), prepositions.end());
    }
    Rule readings;
    for (const std::string ending : {"e", "en"}) {
        Table articles;
        for (const Row& row : words)
            if (row.out == ending) articles.push_back({row.in, " " + row.in, 0.0F});
        const Rule ordinal = last > 31 ? ordinal_any(ending) : insert(" ") + ordinal_words(ending, last);
        readings = readings | (field("article", string_map(articles)) + field(key, ordinal));
    }
    return readings;
}

/// Any ordinal after its article: "der tausendste", "beim hundertsten".
Rule ordinal_class() { return group("ordinal", after_article("integer", 1000)); }

Rule month_words() { return spaced_map(table("de/month-names.tsv")); }

/// "am fünften März zweitausendvierundzwanzig", "fünfter März", "im Jahr neunzehnhundertneunzig".
Rule date_class() {
    const Rule bare_day = insert(" ") + field("day", ordinal_words("er", 31));
    const Rule day = after_article("day", 31) | bare_day;
    const Rule year = field("year", year_words());
    const Rule prefix = field("prefix", any_value() + insert(""));
    // "1990er" neunzehnhundertneunziger, "90er" neunziger, "1990er-Jahre".
    const Rule decade = field("decade", compose(digit().repeat(4, 4), year_words()) | compose(digit().repeat(2, 2), below_hundred_words())) +
                        insert("er") + field("suffix", remove("-") + insert(" ") + any_value()).ques();
    // "1939-1945", "1939–1945": two years, "bis" between.
    const Rule to_year = field("end_year", insert(" bis") + year_words());
    return group("date", (day + field("month", month_words()) + year.ques()) | (insert(" ") + prefix + year) |
                         (year + insert(" ") + field("word", any_value())) | (year + to_year) | decade);
}

/// "vierzehn Uhr dreißig", "ein Uhr", "null Uhr fünf".
Rule time_class() {
    const Rule hours = field("hours", cross("1", " ein") | compose(not_one(), below_hundred_words())) + insert(" " + word("o'clock"));
    const Rule minutes = field("minutes", remove("0") | compose(byte_range('1', '9') + digit().ques(), below_hundred_words()));
    return group("time", hours + minutes.ques());
}

/// Digit by digit, the groups as written split by commas; "+" is "plus".
Rule telephone_class() { return telephone_digits(digit_word(), word("plus")); }

Rule electronic_class() {
    return electronic_reading(table("de/words.tsv"), [](int n) { return words(n); });
}

}  // namespace

Rule verbalize() {
    return token(field("name", any_value()) | cardinal_class() | decimal_class() | fraction_class() | measure_class() |
                 money_class() | date_class() | time_class() | telephone_class() | electronic_class() | ordinal_class());
}

}  // namespace textnorm::grammars::de
