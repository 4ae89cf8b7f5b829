// The Chinese classify grammar: numbers in ASCII or full-width digits, a year before 年 (said
// digit by digit), the number 2 before a measure word (said 两), a place after 第 (said 二) and a
// number after a word of dialling (digit by digit); what follows a number (a measure word, 元, 月,
// 日) is kept as written after it, and every other text as written.

#include "Languages.hpp"
#include "cjk/Common.hpp"

namespace textnorm::grammars::zh {

namespace {

using namespace cjk;

/// "2024年": tokens { date { year: "2024" } }, the 年 said after the year's digits.
Rule year() {
    const Rule d = digit_in();
    const Rule body = tag("year", d.repeat(4, 4)) + remove("\u5E74");
    return tag_token(tag_group("date", body)).weight(kClassCost - 0.1F);
}

/// "2个": tokens { cardinal { integer: "2" counter: "个" } }, any number before a measure word
/// (the verbalize grammar says 2 as 两).
Rule before_measure_word() {
    const Rule body = tag("integer", integer_digits()) + tag("counter", input_set(table("zh/measure_words.tsv")));
    return tag_token(tag_group("cardinal", body)).weight(kClassCost);
}

/// "12345678901234567元", "…个": more digits than a number has words for before a measure word
/// (元 among them) are said digit by digit throughout, as anywhere else, and the word follows
/// as written: a cardinal token of digits, then the word.
Rule long_run_before_measure_word() {
    const Rule d = digit_in();
    const Rule run = compose(d.repeat(17, 60), byte_range('1', '9') + digit().star());
    const Rule counter = tag_token(tag("name", input_set(table("zh/measure_words.tsv"))));
    return (tag_token(tag_group("cardinal", tag("digits", run))) + counter).weight(kClassCost - 0.2F);
}

/// "第2次", "第21": a number after 第 counts the place (never 两): tokens { cardinal { prefix:
/// "第" integer: "2" counter: "次" } }. Cheaper than 第 kept as text before a counted number.
Rule ordinal() {
    const Rule counter = tag("counter", input_set(table("zh/measure_words.tsv")));
    const Rule body = tag("prefix", accept("\u7B2C")) + tag("integer", integer_digits()) + counter.ques();
    return tag_token(tag_group("cardinal", body)).weight(kClassCost - 0.1F);
}

/// "拨打110", "请拨 12345", "电话 010-12345678": after a word of dialling, a number is a
/// telephone or service number, said digit by digit, its groups split by hyphens no minus:
/// tokens { telephone { prefix: "拨打" number_part: "110" } }. A count after the word ("电话
/// 100个") stays a count: the word as written, then the number before its measure word.
Rule dialled() {
    const Rule d = digit_in();
    const Rule hyphen = chars("-\uFF0D");
    const Rule dialWord = input_set(table("zh/dial_words.tsv")) + accept(" ").ques();
    const Rule groups = d.repeat(3, 12) | (d.repeat(2, 4) + (cross(hyphen, accept("-")) + d.repeat(3, 8)).repeat(1, 3));
    const Rule body = tag("prefix", dialWord) + tag("number_part", groups);
    const Rule counted = tag_token(tag("name", dialWord)) + before_measure_word();
    return tag_token(tag_group("telephone", body)).weight(kClassCost) | counted.weight(kNameCost - 0.5F);
}

/// A whole number without a sign or a leading zero, as a cardinal token.
Rule positive_number() { return tag_token(tag_group("cardinal", tag("integer", integer_digits()))); }

/// A word put in for a hyphen between two numbers.
Rule hyphen_as(const char* word) { return remove(chars("-\uFF0D")) + tag_token(tag("name", insert(word))); }

/// A hyphen between numbers is a range, said 至: years ("2020-2024年" 二零二零至二零二四年, both
/// years digit by digit), places ("第1-3章" 第一至三章) and any two numbers, the second with
/// what follows it ("3-5天" 三至五天, "5-10kg"); between the operands of an equation it is
/// subtraction ("5-3=2" 五减三=二).
Rule ranges(const Rule& classes) {
    const Rule d = digit_in();
    const Rule years = tag_token(tag_group("cardinal", tag("digits", d.repeat(4, 4)))) + hyphen_as("\u81F3") + year();
    const Rule counter = tag_token(tag("name", input_set(table("zh/measure_words.tsv"))));
    const Rule places = ordinal() + hyphen_as("\u81F3") + positive_number() + counter.ques();
    const Rule startsWithDigit = d + byte_range(1, 255).star();
    const Rule plain = positive_number() + hyphen_as("\u81F3") + compose(startsWithDigit, classes | before_measure_word());
    const Rule equation = positive_number() + hyphen_as("\u51CF") + positive_number() + tag_token(tag("name", accept("=")));
    return (years | places | plain.weight(0.1F) | equation).weight(kClassCost);
}

}  // namespace

Rule classify() {
    const Rule numbers = number_classes(table("zh/units.tsv"), table("zh/currencies.tsv"));
    return classify_text(numbers | year() | before_measure_word() | long_run_before_measure_word() | ordinal() | dialled() |
                         ranges(numbers));
}

}  // namespace textnorm::grammars::zh
