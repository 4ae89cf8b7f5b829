// The Japanese verbalize grammar: one token, as the driver serialises it, in kanji numerals
// with 万, 億 and 兆 grouping ("2024" 二千二十四, "10000" 一万), no space written.

#include "Languages.hpp"
#include "cjk/Common.hpp"

#include <string>

namespace textnorm::grammars::ja {

namespace {

using namespace cjk;

const Table& words() {
    static const Table rows = table("ja/words.tsv");
    return rows;
}

std::string word(const std::string& key) {
    for (const Row& row : words())
        if (row.in == key) return row.out;
    return {};
}

std::string digit_word(int d) {
    static const Table rows = table("ja/digits.tsv");
    return rows[static_cast<std::size_t>(d)].out;
}

/// A digit at its place: 千, 百 and 十 without 一 before them ("1111" 千百十一); a whole group
/// "1000" before a scale word is 一千 ("10000000" 一千万).
std::string place_words(int d, int place, bool /*leading_ten*/) {
    static const char* const places[] = {"", "ten", "hundred", "thousand"};
    if (place == 0) return digit_word(d);
    return (d == 1 ? std::string() : digit_word(d)) + word(places[place]);
}

const Rule& number() {
    static const Rule rule = [] {
        NumberWords words{place_words, "", {word("10^4"), word("10^8"), word("10^12")}, {"", "", ""}, {{"1000", digit_word(1) + word("thousand"), 0.0F}}};
        return number_from_groups(words, digit_word(0)).optimize();
    }();
    return rule;
}

/// A number other than 0.
Rule positive() { return compose(byte_range('1', '9') + digit().star(), number()); }

const Rule& digits() {
    static const Rule rule = digit_by_digit(table("ja/digits.tsv"));
    return rule;
}

Rule negative() { return field("negative", cross("-", word("minus"))); }

Rule cardinal_body() { return (negative().ques() + field("integer", number())) | field("digits", digits()); }

Rule decimal_body() {
    return negative().ques() + field("integer_part", number()) + insert(word("point")) + field("fractional_part", digits());
}

Rule cardinal_class() { return group("cardinal", cardinal_body()); }

Rule decimal_class() { return group("decimal", decimal_body()); }

/// "3/4" 四分の三: the denominator is said first.
Rule fraction_class() {
    return group("fraction", field("denominator", number()) + insert(word("fraction")) + field("numerator", number()));
}

Rule measure_class() {
    const Rule amount = group("cardinal", cardinal_body()) | group("decimal", decimal_body());
    return group("measure", amount + field("units", string_map(table("ja/units.tsv"))));
}

Rule money_class() {
    const Rule minor = field("fractional_part", insert(word("point")) + digits());
    return group("money", negative().ques() + field("integer_part", number()) + minor.ques() +
                              field("currency", string_map(table("ja/currencies.tsv"))));
}

Rule date_class() {
    return group("date", field("year", number() + insert(word("year"))) + field("month", number() + insert(word("month"))) +
                             field("day", number() + insert(word("day"))) + order());
}

/// "14:30" 十四時三十分; no minutes for ":00" ("14:00" 十四時).
Rule time_class() {
    const Rule minutes = field("minutes", remove("0") | (positive() + insert(word("minutes"))));
    const Rule seconds = field("seconds", remove("0") | (positive() + insert(word("seconds"))));
    return group("time", field("hours", number() + insert(word("hours"))) + minutes + seconds.ques() + order());
}

/// Digit by digit, the groups joined by の ("090-1234-5678" 零九零の一二三四の五六七八).
Rule telephone_class() {
    const Rule part = (cross("+", word("plus")).ques() + digits()) +
                      (cross("-", word("group")) + digits()).star();
    return group("telephone", field("number_part", part));
}

}  // namespace

Rule verbalize() {
    return token(field("name", any_value()) | cardinal_class() | decimal_class() | fraction_class() |
                 measure_class() | money_class() | date_class() | time_class() | telephone_class());
}

}  // namespace textnorm::grammars::ja
