// The Chinese verbalize grammar: one token, as the driver serialises it, in Chinese numerals
// with 万 and 亿 grouping and 零 for empty places ("100000001" 一亿零一, "1005" 一千零五), 两 for 2
// before a measure word, a unit or an hour, years digit by digit; no space written.

#include "Languages.hpp"
#include "cjk/Common.hpp"

#include <string>

namespace textnorm::grammars::zh {

namespace {

using namespace cjk;

std::string word(const std::string& key) {
    static const Table rows = table("zh/words.tsv");
    for (const Row& row : rows)
        if (row.in == key) return row.out;
    return {};
}

std::string digit_word(int d) {
    static const Table rows = table("zh/digits.tsv");
    return rows[static_cast<std::size_t>(d)].out;
}

/// A digit at its place; 十 has no 一 before it at the start of a number ("15" 十五, "115"
/// 一百一十五). Zero digits write 零, tidied after.
std::string place_words(int d, int place, bool leading_ten) {
    static const char* const places[] = {"", "ten", "hundred", "thousand"};
    if (place == 1 && d == 1 && leading_ten) return word("ten");
    return digit_word(d) + (place == 0 ? std::string() : word(places[place]));
}

/// Runs of 零 made one, and 零 before a scale word or at the end dropped: "1005" 一千零五,
/// "100000001" 一亿零一 (an empty group writes 零), "10000000" 一千万.
Rule tidy_zeros() {
    const Rule zero = accept(word("zero"));
    const std::string scales = word("10^4") + word("10^8");
    const Rule scale = chars(scales);
    const Rule other = utf8_char(word("zero") + scales);
    const Rule zeros = remove(zero.star());
    return (other | scale | (zeros + zero + other) | (remove(zero.plus()) + scale)).star() + zeros;
}

const Rule& number() {
    static const Rule rule = [] {
        const std::string zero = word("zero");
        NumberWords words{place_words, zero, {word("10^4"), word("10^8"), word("10^4")}, {zero, zero, zero + word("10^8")}, {}};
        const Rule positive = compose(byte_range('1', '9') + digit().star(), number_from_groups(words, word("zero")));
        return (compose(positive, tidy_zeros()) | cross("0", word("zero"))).optimize();
    }();
    return rule;
}

const Rule& digits() {
    static const Rule rule = digit_by_digit(table("zh/digits.tsv"));
    return rule;
}

/// 2 said 两, any other number as usual (at a small cost, so 两 wins for 2).
Rule counted_number() { return cross("2", word("two")) | number().weight(0.1F); }

Rule negative() { return field("negative", cross("-", word("minus"))); }

Rule cardinal_body(const Rule& whole) { return (negative().ques() + field("integer", whole)) | field("digits", digits()); }

Rule decimal_body() {
    return negative().ques() + field("integer_part", number()) + insert(word("point")) + field("fractional_part", digits());
}

Rule cardinal_class() {
    const Rule counted = field("integer", counted_number()) + field("counter", any_value());
    // "第2次" 第二次: a place, said with 二.
    const Rule place = field("prefix", any_value()) + field("integer", number()) + field("counter", any_value()).ques();
    return group("cardinal", cardinal_body(number()) | counted | place);
}

Rule decimal_class() { return group("decimal", decimal_body()); }

/// "3/4" 四分之三: the denominator is said first.
Rule fraction_class() {
    return group("fraction", field("denominator", number()) + insert(word("fraction")) + field("numerator", number()));
}

/// "50%" 百分之五十 (the percentage before the number); "2kg" 两公斤.
Rule measure_class() {
    Table units;
    for (const Row& row : table("zh/units.tsv"))
        if (row.out != word("percent")) units.push_back(row);
    const Rule amount = group("cardinal", cardinal_body(counted_number())) | group("decimal", decimal_body());
    // "50%" 百分之五十; the sign before it: "-2%" 负百分之二.
    const Rule percent_sign = insert(word("percent"));
    const Rule percent = (group("cardinal", (negative().ques() + percent_sign + field("integer", number())) | (percent_sign + field("digits", digits()))) |
                          group("decimal", negative().ques() + percent_sign + field("integer_part", number()) + insert(word("point")) +
                                               field("fractional_part", digits()))) +
                         field("units", remove(chars("%\uFF05")));
    return group("measure", (amount + field("units", string_map(units))) | percent);
}

Rule money_class() {
    const Rule minor = field("fractional_part", insert(word("point")) + digits());
    const Rule amount = field("integer_part", counted_number()) | (field("integer_part", number()) + minor);
    return group("money", negative().ques() + amount + field("currency", string_map(table("zh/currencies.tsv"))));
}

Rule date_class() {
    const Rule year = field("year", digits() + insert(word("year")));
    const Rule full = year + field("month", number() + insert(word("month"))) + field("day", number() + insert(word("day"))) + order();
    return group("date", full | year);
}

/// "14:30" 十四点三十分, "14:05" 十四点零五分, "14:00" 十四点, "2:00" 两点.
Rule time_class() {
    const Rule positive = compose(byte_range('1', '9') + digit().star(), number());
    const Rule sixty = compose(byte_range('1', '9'), insert(word("zero")) + positive) | compose(byte_range('1', '5') + digit(), positive);
    const Rule minutes = field("minutes", remove("0") | (sixty + insert(word("minutes"))));
    const Rule seconds = field("seconds", remove("0") | (sixty + insert(word("seconds"))));
    return group("time", field("hours", counted_number() + insert(word("hours"))) + minutes + seconds.ques() + order());
}

/// Digit by digit, the groups run together ("010-12345678" 零一零一二三四五六七八); after a word
/// of dialling, written as it is ("拨打110" 拨打一一零), the area code and the groups are said
/// apart, a comma (a pause) between them ("电话 010-12345678" 电话 零一零，一二三四五六七八).
Rule telephone_class() {
    const Rule part = (cross("+", word("plus")).ques() + digits()) + (remove("-") + digits()).star();
    const Rule apart = digits() + (cross("-", "\uFF0C") + digits()).star();
    return group("telephone", (field("prefix", any_value()) + field("number_part", apart)) | field("number_part", part));
}

}  // namespace

Rule verbalize() {
    return token(field("name", any_value()) | cardinal_class() | decimal_class() | fraction_class() |
                 measure_class() | money_class() | date_class() | time_class() | telephone_class());
}

}  // namespace textnorm::grammars::zh
