// The Chinese classify grammar: numbers in ASCII or full-width digits, a year before 年 (said
// digit by digit), and the number 2 before a measure word (said 两); what follows a number (a
// measure word, 元, 月, 日) is kept as written after it, and every other text as written.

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

}  // namespace

Rule classify() {
    return classify_text(number_classes(table("zh/units.tsv"), table("zh/currencies.tsv")) | year() |
                         before_measure_word());
}

}  // namespace textnorm::grammars::zh
