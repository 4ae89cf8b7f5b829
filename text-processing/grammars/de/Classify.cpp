// The German classify grammar: the shared written forms of numbers, amounts, measures, numeric
// dates, telephone numbers and addresses, and German ordinals after the article or preposition
// that chooses their ending ("der 3. Platz", "am 5. März"), dates with month names ("5. März
// 2024"), years after "im Jahr", times ("14:30 Uhr", "14 Uhr") and the number one before a known
// noun ("1 Katze"). Every other word is kept as written.

#include "Languages.hpp"
#include "shared/DecimalComma.hpp"

namespace textnorm::grammars::de {

namespace {

using namespace shared;

Rule article() { return tag("article", input_set(table("de/articles.tsv"))) + gap(); }

/// "der 3.", "am 21.": an ordinal only after a word that takes one, followed by a word.
Rule ordinal_token() {
    const Rule number = byte_range('1', '9') + digit().repeat(0, 2);
    return tag_token(tag_group("ordinal", article() + tag("integer", number) + remove("."))).weight(kClassCost);
}

Rule date_token() {
    const Rule day = tag("day", day_digits()) + remove(".");
    const Rule month = tag("month", string_map(table("de/months.tsv")));
    const Rule year = tag("year", year_digits());
    const Rule named = day + optional_gap() + month + (gap() + year).ques();
    const Rule numeric = day + optional_gap() + tag("month", month_digits()) + remove(".") + (optional_gap() + year).ques();
    const Rule dated = article().ques() + (named | numeric);
    // "im Jahr 1990": the year said in hundreds.
    const Rule year_alone = tag("prefix", accept("im Jahr") | accept("im Jahre") | accept("Im Jahr") | accept("Im Jahre")) + gap() + year;
    return tag_token(tag_group("date", dated | year_alone)).weight(kClassCost);
}

Rule time_token() {
    const Rule hours = tag("hours", hour_digits());
    const Rule minutes = tag("minutes", minute_digits());
    const Rule uhr = optional_gap() + remove("Uhr");
    const Rule with_uhr = hours + ((remove(":") | remove(".")) + minutes).ques() + uhr;
    const Rule colon = hours + remove(":") + minutes;
    return tag_token(tag_group("time", with_uhr | colon)).weight(kClassCost);
}

/// "1 Katze": the number one before a noun the table knows, so that it is said with the noun's
/// article ("eine Katze", "ein Hund").
Rule one_noun_token() { return counted_noun_token(accept("1"), table("de/nouns.tsv")); }

}  // namespace

Rule classify() {
    const Table& quantities = table("de/quantities.tsv");
    const Rule classes = cardinal_token() | decimal_token(quantities) | measure_token(table("de/units.tsv")) |
                         money_token(table("de/currencies.tsv"), quantities) | fraction_token() | numeric_date_token() |
                         telephone_token() | electronic_token() | ordinal_token() | date_token() | time_token() |
                         one_noun_token();
    return classify_text(classes);
}

}  // namespace textnorm::grammars::de
