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

/// "第2次", "第21": a number after 第 counts the place (never 两): tokens { cardinal { prefix:
/// "第" integer: "2" counter: "次" } }. Cheaper than 第 kept as text before a counted number.
Rule ordinal() {
    const Rule counter = tag("counter", input_set(table("zh/measure_words.tsv")));
    const Rule body = tag("prefix", accept("\u7B2C")) + tag("integer", integer_digits()) + counter.ques();
    return tag_token(tag_group("cardinal", body)).weight(kClassCost - 0.1F);
}

/// "拨打110", "请拨 12345": after a word of dialling, a number is a telephone or service number,
/// said digit by digit: tokens { telephone { prefix: "拨打" number_part: "110" } }.
Rule dialled() {
    const Rule d = digit_in();
    const Rule body = tag("prefix", input_set(table("zh/dial_words.tsv")) + accept(" ").ques()) +
                      tag("number_part", d.repeat(3, 12));
    return tag_token(tag_group("telephone", body)).weight(kClassCost);
}

}  // namespace

Rule classify() {
    return classify_text(number_classes(table("zh/units.tsv"), table("zh/currencies.tsv")) | year() |
                         before_measure_word() | ordinal() | dialled());
}

}  // namespace textnorm::grammars::zh
