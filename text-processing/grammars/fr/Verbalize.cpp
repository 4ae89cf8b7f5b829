// The French verbalize grammar: one token, as the driver serialises it, in words.

#include "Languages.hpp"
#include "fr/Numbers.hpp"
#include "shared/DecimalComma.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace textnorm::grammars::fr {

namespace {

using namespace shared;

std::string word(const std::string& key) { return lookup(table("fr/words.tsv"), key); }

Rule any_value() { return byte_range(1, 255).plus(); }

/// After the decimal comma: a number when it has no leading zero and at most three digits
/// ("3,14": "quatorze"), else digit by digit ("3,05": "zéro cinq").
Rule fractional_words() {
    const Rule as_number = compose(byte_range('1', '9') + digit().repeat(0, 2), below_million(Form::final));
    return as_number | digit_word().plus().weight(0.5F);
}

Rule negative() { return field("negative", cross("-", " " + word("minus"))); }

/// Zero and one take the singular noun in French ("zéro euro", "un euro"), two and more the plural.
Rule zero_or_one() { return accept("0") | accept("1"); }
Rule two_or_more() { return compose(not_one(), chars("123456789") + digit().star()); }

/// A plural noun (" euros") after a whole number of millions: " d'euros", " de dollars".
Rule after_millions() {
    const Rule rest = byte_range(1, 255).star();
    const Rule vowel = chars("aeiouyhAEIOUYHéèêàâîôûÉ");
    return (cross(" ", " d'") + vowel + rest) | (cross(" ", " de ") + utf8_char("aeiouyhAEIOUYHéèêàâîôûÉ ") + rest);
}

/// Counts of two or more before a plural noun: whole numbers of millions, after which the noun
/// takes "de" ("deux millions d'euros", "un million de kilomètres"), and the others.
Rule million_counts(Form form) { return compose(exact_millions(), cardinal(form)); }
/// (A whole number of millions is read there too, at a cost above its reading with "de".)
Rule other_counts(Form form) { return compose(two_or_more(), cardinal(form)).weight(0.1F); }

Rule cardinal_class() {
    return group("cardinal", (negative().ques() + field("integer", cardinal(Form::final))) | field("digits", digit_word().plus()));
}

Rule decimal_reading(bool whole = false) {
    return negative().ques() + field("integer_part", whole ? cardinal(Form::final) : below_million(Form::final)) +
           insert(" " + word("comma")) + field("fractional_part", fractional_words()) + field("quantity", any_value()).ques();
}

Rule decimal_class() { return group("decimal", decimal_reading(true)); }

/// "un demi", "trois quarts", "deux tiers"; with a whole part, "deux et demi", "deux et trois quarts".
Rule fraction_reading() {
    const Table names{{"2", "demi|demis"}, {"3", "tiers|tiers"}, {"4", "quart|quarts"}, {"5", "cinquième|cinquièmes"},
                      {"6", "sixième|sixièmes"}, {"7", "septième|septièmes"}, {"8", "huitième|huitièmes"},
                      {"9", "neuvième|neuvièmes"}, {"10", "dixième|dixièmes"}};
    Rule one;
    Rule many;
    for (const Row& row : names) {
        const auto [singular, plural] = singular_plural(row.out);
        one = one | (remove(row.in) + insert(" " + singular));
        many = many | (remove(row.in) + insert(" " + plural));
    }
    const Rule alone = (field("numerator", cross("1", " un")) + field("denominator", one)) |
                       (field("numerator", compose(not_one(), below_million(Form::final))) + field("denominator", many));
    const Rule half_after_whole = field("numerator", remove("1")) + field("denominator", cross("2", " " + word("and") + " demi"));
    const Rule after_whole = insert(" " + word("and")) + alone;
    const Rule whole = field("integer_part", below_million(Form::final));
    return negative().ques() + ((whole + (half_after_whole | after_whole.weight(0.1F))) | alone);
}

Rule fraction_class() { return group("fraction", fraction_reading()); }

Rule measure_class() {
    const auto [singular, plural] = noun_maps(table("fr/unit-names.tsv"), {"%"}, false);
    const Rule minus = negative().ques();
    const Rule integer_one = field("integer", compose(zero_or_one(), below_hundred_words(Form::final)));
    const Rule counted = (group("cardinal", minus + integer_one) + field("units", singular)) |
                         (group("cardinal", minus + field("integer", other_counts(Form::final))) + field("units", plural)) |
                         (group("cardinal", minus + field("integer", million_counts(Form::final))) +
                          compose(field("units", plural), after_millions())) |
                         (group("decimal", decimal_reading(true)) + field("units", plural)) |
                         (group("fraction", fraction_reading()) + insert(" " + word("of")) + field("units", singular));
    const Rule percent = field("units", cross("%", " pour cent"));
    const Rule percentage = (group("cardinal", minus + field("integer", cardinal(Form::final))) | group("decimal", decimal_reading(true)) |
                             group("fraction", fraction_reading())) + percent;
    // "une fille", "vingt et une personnes": the final "un" before a feminine noun.
    const Rule feminine_one = counted_noun(cardinal(Form::feminine), feminine_nouns());
    return group("measure", counted | percentage | feminine_one);
}

/// "01" to "99" (cents, minutes) → the number.
Rule two_digits(Form form) {
    Table rows;
    for (int n = 1; n <= 99; ++n) {
        std::string digits = std::to_string(n);
        if (n < 10) digits.insert(0, "0");
        rows.push_back({digits, " " + words(n, form), 0.0F});
    }
    return string_map(rows);
}

/// "douze euros cinquante", "un euro", "cinquante centimes", "3,5 millions d'euros".
Rule money_class() {
    const Table& names = table("fr/currency-names.tsv");
    const Table& minor = table("fr/currency-minor.tsv");
    const std::vector<std::string> feminine = keys(table("fr/currency-feminine.tsv"));
    const Rule cents = field("fractional_part", remove("00") | two_digits(Form::final));
    Rule readings;
    for (const bool female : {false, true}) {
        const Form form = female ? Form::feminine : Form::final;
        const auto [one, many] = noun_maps(names, feminine, female);
        readings = readings | (field("integer_part", compose(zero_or_one(), below_hundred_words(form))) + field("currency", one) + cents.ques()) |
                   (field("integer_part", other_counts(form)) + field("currency", many) + cents.ques()) |
                   (field("integer_part", million_counts(form)) + compose(field("currency", many), after_millions()) + cents.ques());
    }
    const auto [minor_one, minor_many] = noun_maps(minor);
    (void)minor_many;
    // Cents other than none and one.
    const Rule some_cents = (chars("123456789") + digit().ques()) | (accept("0") + chars("23456789"));
    Rule cents_only;
    Rule scaled;
    for (const Row& row : minor) {
        const auto [singular, plural] = singular_plural(row.out);
        const auto [name, names_plural] = singular_plural(lookup(names, row.in));
        const Rule key = remove(row.in);
        cents_only = cents_only | (field("currency", key) + field("fractional_part", (cross("01", " un") + insert(" " + singular)) |
                                                                                      (compose(some_cents, two_digits(Form::final)) + insert(" " + plural))));
        const bool vowel = !names_plural.empty() && std::string("aeiouy").find(names_plural[0]) != std::string::npos;
        scaled = scaled | field("currency", key + insert(vowel ? " d'" + names_plural : " de " + names_plural));
    }
    (void)minor_one;
    // An amount below one with cents is said in cents alone ("cinquante centimes").
    readings = readings.weight(0.01F) | (field("integer_part", remove("0")) + cents_only);
    // "3,5 millions d'euros", "deux millions d'euros", "un million d'euros".
    const Rule quantity = field("quantity", insert(" ") + (accept("millions") | accept("milliards")));
    const Rule one_scale = field("quantity", cross("millions", " million") | cross("milliards", " milliard"));
    readings = readings |
               (field("integer_part", cardinal(Form::final)) + insert(" " + word("comma")) +
                field("fractional_part", fractional_words()) + quantity + scaled) |
               (field("integer_part", compose(two_or_more(), cardinal(Form::final))) + quantity + scaled) |
               (field("integer_part", cross("1", " un")) + one_scale + scaled);
    return group("money", negative().ques() + readings);
}

Rule month_words() { return spaced_map(table("fr/month-names.tsv")); }

/// "cinq mars deux mille vingt-quatre", "premier mai".
Rule date_class() {
    const Rule day = field("day", cross("1", " premier") | compose(not_one(), below_hundred_words(Form::final)));
    const Rule month = field("month", month_words());
    const Rule year = field("year", below_million(Form::final));
    // "1939-1945", "1939–1945": two years, "à" between.
    const Rule to_year = field("end_year", insert(" à") + below_million(Form::final));
    return group("date", (day + month + year.ques()) | (month + year) | (year + to_year));
}

/// "quatorze heures trente", "une heure", "vingt et une heures cinq", "zéro heure".
Rule time_class() {
    const Rule singular_hours = field("hours", compose(zero_or_one(), below_hundred_words(Form::feminine))) + insert(" " + word("hour"));
    const Rule plural_hours = field("hours", compose(two_or_more(), below_hundred_words(Form::feminine))) + insert(" " + word("hours"));
    const Rule minutes = field("minutes", remove("0") | compose(byte_range('1', '9') + digit().ques(), below_hundred_words(Form::feminine)));
    return group("time", (singular_hours | plural_hours) + minutes.ques());
}

/// Groups of two digits as numbers ("01 23 45" → "zéro un, vingt-trois, quarante-cinq"), other
/// groups digit by digit; "+" is "plus".
Rule telephone_class() {
    Table pairs;
    for (int n = 0; n <= 99; ++n) {
        std::string digits = std::to_string(n);
        if (n < 10) digits.insert(0, "0");
        pairs.push_back({digits, n < 10 ? " zéro " + words(n, Form::final) : " " + words(n, Form::final), 0.0F});
    }
    const Rule pair = string_map(pairs);
    const Rule digits = digit_word().plus().weight(0.5F);
    const Rule group_words = pair | digits;
    const Rule separator = remove(chars(" -./")) + insert(",");
    const Rule plus = cross("+", " " + word("plus"));
    return group("telephone", field("number_part", plus.ques() + group_words + (separator + group_words).star()));
}

Rule electronic_class() {
    return electronic_reading(table("fr/words.tsv"), [](int n) { return words(n, Form::final); });
}

Rule ordinal_class() {
    // "1re" is "première"; every other ordinal is the same in both genders, of any size
    // ("1000e" millième).
    const Rule first_feminine = field("integer", remove("1")) + field("gender", cross("f", " " + ordinal_words(1, true)));
    const Rule number = cross("1", " " + ordinal_words(1, false)) | ordinal_any();
    return group("ordinal", first_feminine | (field("integer", number) + field("gender", remove("m") | remove("f").weight(0.01F))));
}

}  // namespace

Rule verbalize() {
    return token(field("name", any_value()) | cardinal_class() | decimal_class() | fraction_class() | measure_class() |
                 money_class() | date_class() | time_class() | telephone_class() | electronic_class() | ordinal_class());
}

}  // namespace textnorm::grammars::fr
