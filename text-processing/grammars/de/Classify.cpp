// The German classify grammar: the shared written forms of numbers, amounts, measures, numeric
// dates, telephone numbers and addresses, and German ordinals after the article or preposition
// that chooses their ending ("der 3. Platz", "am 5. März"), dates with month names ("5. März
// 2024", "am 2024-03-05"), years in running text ("seit 1871") and decades ("1990er"), times
// ("14:30 Uhr", "14 Uhr"), counts of millions ("201 Millionen") and the number one before a known
// noun ("1 Katze"). Every other word is kept as written.

#include "Languages.hpp"
#include "digits/SmallNumbers.hpp"
#include "shared/DecimalComma.hpp"

namespace textnorm::grammars::de {

namespace {

using namespace shared;

Rule article() { return tag("article", input_set(table("de/articles.tsv"))) + gap(); }

/// Before a day of the month, also "bis" and "ab" ("vom 1. bis 3. Mai").
Rule day_article() {
    return tag("article", input_set(table("de/articles.tsv")) | input_set(table("de/day-prepositions.tsv"))) + gap();
}

/// "der 3.", "am 21.", "der 1000. Besucher": an ordinal only after a word that takes one, and,
/// above 31, before a word: at the end of a sentence the stop is the sentence's ("Wählen Sie die
/// 112." a number).
Rule ordinal_token() {
    const Rule number = byte_range('1', '9') + digit().repeat(0, 14);
    const auto ordinal = [](const Rule& digits) {
        return tag_token(tag_group("ordinal", article() + tag("integer", digits) + remove(".")));
    };
    const Rule letter = byte_range('a', 'z') | byte_range('A', 'Z') | chars("\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC\u00DF");
    const Rule word = tag_token(tag("name", letter + utf8_char(std::string(kWhiteSpace) + kEdgePunctuation).star()));
    return (ordinal(compose(number, day_digits())) | (ordinal(number) + gap() + word)).weight(kClassCost);
}

/// "Heute ist der 1.": an ordinal that ends the text ends the sentence too, and its stop stays
/// after the words ("Heute ist der erste."). A little cheaper than the same ordinal whose stop is
/// its own, which it replaces only at the end.
Rule ordinal_at_end_token() {
    const Rule number = compose(byte_range('1', '9') + digit().repeat(0, 1), day_digits());
    const Rule ordinal = tag_token(tag_group("ordinal", article() + tag("integer", number) + remove(".")));
    return (ordinal + tag_token(tag("name", insert(".")))).weight(kClassCost - 0.05F);
}

Rule date_token() {
    const Rule day = tag("day", day_digits()) + remove(".");
    const Rule month = tag("month", string_map(table("de/months.tsv")));
    const Rule year = tag("year", year_digits());
    const Rule named = day + optional_gap() + month + (gap() + year).ques();
    const Rule numeric = day + optional_gap() + tag("month", month_digits()) + remove(".") + (optional_gap() + year).ques();
    // "am 2024-03-05", "am 05/03/2024": the shared numeric forms after the article.
    const Rule two = digit().repeat(2, 2);
    const Rule iso = year + remove("-") + tag("month", compose(two, month_digits())) + remove("-") + tag("day", compose(two, day_digits()));
    const Rule slashed = tag("day", day_digits()) + remove("/") + tag("month", month_digits()) + remove("/") + year;
    const Rule dated = (day_article().ques() + (named | numeric)) | (day_article() + (iso | slashed));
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

/// A year from 1100 to 1999 in running text, said in hundreds: after a word that introduces a
/// year ("seit 1871", "von 1914 bis 1918", "Mai 1945") or before a verb, which is written in
/// lower case ("1989 fiel die Mauer."). Elsewhere the same digits are a number ("1500 Menschen",
/// "1999"); an amount, a measure or a time reads them as before.
Rule year_token() {
    const Rule year = tag("year", compose(accept("1") + byte_range('1', '9') + digit().repeat(2, 2), year_digits()));
    const Rule lower = byte_range('a', 'z') | chars("\u00E4\u00F6\u00FC\u00DF");
    const Rule verb = lower + (lower | byte_range('A', 'Z')).star();
    const Table& months = table("de/months.tsv");
    const Rule introduced = tag("prefix", input_set(table("de/year-words.tsv")) | input_set(months)) + gap() + year;
    const Rule before_verb = year + gap() + tag("word", verb);
    return tag_token(tag_group("date", introduced | before_verb)).weight(kClassCost + 0.3F);
}

/// "10-20" zehn bis zwanzig, "5-10 km": a range runs upward. "bis" says nothing but a range, so
/// a pair that does not ("Es steht 2-1.", "0-0", a score, said "zu") is no range and stays as
/// written.
Rule range_token() {
    return compose(digits::without_falling_pair(digit(), range_dashes()), number_range_token("bis", table("de/units.tsv")));
}

/// "1990er", "90er", "1990er-Jahre": a decade, said "neunzehnhundertneunziger", "neunziger".
Rule decade_token() {
    const Rule year = compose(byte_range('1', '2') + digit().repeat(2, 2) + accept("0"), year_digits());
    const Rule tens = byte_range('1', '9') + accept("0");
    const Rule body = tag("decade", year | tens) + remove("er");
    const Rule jahre = tag("suffix", accept("-") + (accept("Jahre") | accept("Jahren") | accept("Jahrzehnt")));
    return tag_token(tag_group("date", body + jahre.ques())).weight(kClassCost);
}

/// "201 Millionen", "1 Milliarde", "3 Mio.": a count of millions or billions, which agrees with
/// the feminine noun ("zweihunderteine Millionen", "eine Milliarde").
Rule scale_token() {
    const Rule scales = accept("Million") | accept("Millionen") | accept("Milliarde") | accept("Milliarden") |
                        cross("Mio.", "Millionen") | cross("Mrd.", "Milliarden");
    return tag_token(tag_group("cardinal", tag("integer", integer_as_digits()) + gap() + tag("quantity", scales))).weight(kClassCost);
}

/// "1 Katze": the number one before a noun the table knows, so that it is said with the noun's
/// article ("eine Katze", "ein Hund").
Rule one_noun_token() { return counted_noun_token(accept("1"), table("de/nouns.tsv")); }

/// "mit 1 Hund", "für 1 Katze", "Er kaufte 1 Hund": the word before fixes the noun's case, and
/// the article agrees with it: tokens { measure { prefix: "mit" case: "dat" cardinal { integer:
/// "1" } units: "Hund" preserve_order: true } }.
Rule one_noun_in_case_token() {
    Rule cases;
    for (const Row& row : table("de/case-words.tsv"))
        cases = cases | (tag("prefix", accept(row.in)) + tag("case", insert(row.out)));
    const Rule body = cases + gap() + tag_group("cardinal", tag("integer", accept("1"))) + gap() +
                      tag("units", input_set(table("de/nouns.tsv"))) + tag_order();
    return tag_token(tag_group("measure", body)).weight(kClassCost);
}

/// The emergency numbers 112 and 110 after a word that calls for one, said digit by digit
/// ("Notruf 112" Notruf eins eins zwei, "Die Polizei: 110."); elsewhere they are numbers ("110
/// Gäste").
Rule emergency_token() {
    const Rule word = tag_token(tag("name", input_set(table("de/emergency-words.tsv"))));
    const Rule colon = tag_token(tag("name", accept(":")));
    const Rule number = tag_token(tag_group("telephone", tag("number_part", accept("112") | accept("110"))));
    return (word + colon.ques() + gap() + number).weight(kWordCost + kClassCost - 0.1F);
}

/// "zwischen 1939 und 1945": both years said in hundreds, the second after "und".
Rule years_between_token() {
    const Rule year = tag("year", compose(accept("1") + byte_range('1', '9') + digit().repeat(2, 2), year_digits()));
    const Rule between = tag("prefix", accept("zwischen") | accept("Zwischen")) + gap() + year;
    const Rule second = tag("prefix", accept("und")) + gap() + year;
    return (tag_token(tag_group("date", between)) + gap() + tag_token(tag_group("date", second))).weight(kClassCost);
}

}  // namespace

Rule classify() {
    const Table& quantities = table("de/quantities.tsv");
    const Rule classes = cardinal_token() | decimal_token(quantities) | measure_token(table("de/units.tsv")) |
                         money_token(table("de/currencies.tsv"), quantities) | fraction_token() | numeric_date_token() |
                         telephone_token() | electronic_token() | ordinal_token() | date_token() | time_token() |
                         one_noun_token() | one_noun_in_case_token() | emergency_token() | years_between_token() |
                         year_token() | decade_token() | scale_token() | year_range_token() | range_token();
    return classify_text(classes | sign_then_number_token(table("de/currencies.tsv"), classes), ordinal_at_end_token());
}

}  // namespace textnorm::grammars::de
