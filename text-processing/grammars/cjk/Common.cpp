// What the Japanese and Chinese grammars share (see Common.hpp).

#include "cjk/Common.hpp"
#include "digits/SmallNumbers.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace textnorm::grammars::cjk {

namespace {

// The full-width digits ０–９.
const char* const kWideDigits[] = {"\uFF10", "\uFF11", "\uFF12", "\uFF13", "\uFF14",
                                   "\uFF15", "\uFF16", "\uFF17", "\uFF18", "\uFF19"};

// Characters that begin a class of their own (a sign before a number): the text rule keeps each
// alone in its own token, so a run of text never swallows the start of a number.
const char* const kSigns = "-\u2212\uFF0D+\uFF0B\u00A5\uFFE5$\u20AC\u00A3\"";

Rule digit_from(int first) { return digits::script_digit(kWideDigits, first); }

Rule nonzero_in() { return digit_from(1); }

Rule minus() { return remove(chars("-\u2212\uFF0D")) + insert("-"); }

Rule negative() { return tag("negative", minus()); }

Rule small_number(int first, int last) { return digits::small_number(digit_in(), first, last); }

Rule minute_number() { return digits::two_digits(digit_in(), 59); }

/// A number below 10^8, the integer part of amounts and measures.
const Rule& amount_digits() {
    static const Rule rule = [] {
        const Rule d = digit_in();
        const Rule plain = accept("0") | (nonzero_in() + d.repeat(0, 7));
        const Rule grouped = nonzero_in() + d.repeat(0, 2) + (remove(",") + d.repeat(3, 3)).repeat(1, 2);
        return (plain | grouped).optimize();
    }();
    return rule;
}

Rule point() { return remove(chars(".\uFF0E")); }

Rule fraction_digits() { return digit_in().repeat(1, 15); }

Rule space() { return remove(chars(" \u3000").star()); }

Rule cardinal() {
    const Rule d = digit_in();
    // A leading zero ("007") or more digits than a number has words for: digit by digit, the
    // whole run however long, so that no part of it is read as a number.
    const Rule spelled = tag("digits", (accept("0") + d.plus()) | (nonzero_in() + d.repeat(16, 16) + d.star()));
    const Rule body = (negative().ques() + tag("integer", integer_digits())) | spelled;
    return tag_token(tag_group("cardinal", body)).weight(kNumberCost);
}

Rule decimal() {
    const Rule body = negative().ques() + tag("integer_part", integer_digits()) + point() +
                      tag("fractional_part", fraction_digits());
    return tag_token(tag_group("decimal", body)).weight(kNumberCost);
}

Rule fraction() {
    const Rule d = digit_in();
    const Rule part = nonzero_in() + d.repeat(0, 3);
    const Rule body = tag("numerator", part) + remove(chars("/\uFF0F")) + tag("denominator", part);
    return tag_token(tag_group("fraction", body)).weight(kClassCost);
}

Rule measure(const Table& units) {
    const Rule number = tag_group("cardinal", negative().ques() + tag("integer", amount_digits())) |
                        tag_group("decimal", negative().ques() + tag("integer_part", amount_digits()) + point() +
                                                 tag("fractional_part", fraction_digits()));
    // A longer unit costs a little less than a shorter one it begins with, so that "3min" before
    // more text is minutes and not metres followed by a word beginning "in".
    Table written;
    for (const Row& row : units)
        written.push_back({row.in, row.in, 0.002F * static_cast<float>(16 - std::min<std::size_t>(row.in.size(), 15))});
    return tag_token(tag_group("measure", number + space() + tag("units", string_map(written)))).weight(kClassCost);
}

Rule money(const Table& currencies) {
    const Rule d = digit_in();
    const Rule nonzero = nonzero_in();
    // The minor units without their trailing zeros ("50" is "5"); none for "00".
    const Rule minor = (d + nonzero) | (nonzero + remove(accept("0").ques()));
    const Rule cents = (point() + tag("fractional_part", minor)) | (point() + remove(accept("0").repeat(1, 2)));
    const Rule amount = tag("integer_part", amount_digits()) + cents.ques();
    Rule forms;
    for (const Row& row : currencies)
        forms = forms | (remove(row.in) + space() + amount + tag("currency", insert(row.in)));
    return tag_token(tag_group("money", negative().ques() + forms)).weight(kClassCost);
}

Rule date() {
    const Rule d = digit_in();
    const Rule year = tag("year", (chars("12") | cross("\uFF11", "1") | cross("\uFF12", "2")) + d.repeat(3, 3));
    const Rule month = tag("month", small_number(1, 12));
    const Rule day = tag("day", small_number(1, 31));
    Rule forms;
    for (const char* separator : {"/", "-", ".", "\uFF0F"}) forms = forms | (year + remove(separator) + month + remove(separator) + day);
    return tag_token(tag_group("date", forms + tag_order())).weight(kClassCost);
}

/// "5/3/2024", "12/31/2024": day and month (in either order) and a year between slashes, which
/// is no fraction. The order of day and month cannot be told, so each number is said as a number
/// and the slashes are kept: tokens { cardinal { integer: "5" } } tokens { name: "/" } ….
Rule slashed_date() {
    const Rule d = digit_in();
    const auto number = [](const Rule& digits) {
        return tag_token(tag_group("cardinal", tag("integer", digits)));
    };
    const Rule day_or_month = number(small_number(1, 31));
    const Rule year = number(nonzero_in() + d.repeat(3, 3));
    Rule forms;
    for (const char* separator : {"/", "\uFF0F"}) {
        const Rule slash = tag_token(tag("name", accept(separator)));
        forms = forms | (day_or_month + slash + day_or_month + slash + year);
    }
    return forms.weight(kClassCost);
}

Rule time() {
    const Rule colon = remove(chars(":\uFF1A"));
    const Rule body = tag("hours", small_number(0, 23)) + colon + tag("minutes", minute_number()) +
                      (colon + tag("seconds", minute_number())).ques();
    return tag_token(tag_group("time", body + tag_order())).weight(kClassCost);
}

Rule telephone() {
    const Rule d = digit_in();
    // Groups split by hyphens or by spaces ("090-1234-5678", "080 9876 5432"), written "-".
    const Rule dash = (remove(chars("-\u2212\uFF0D")) | remove(chars(" \u3000").plus())) + insert("-");
    const Rule gap = (remove(chars(" -\uFF0D")) + insert("-"));
    const Rule zero = accept("0") | cross("\uFF10", "0");
    const Rule one = accept("1") | cross("\uFF11", "1");
    // The local exchange in parentheses: "03(1234)5678", "(03)1234-5678".
    const Rule open = cross(chars("(\uFF08"), accept("-"));
    const Rule close = cross(chars(")\uFF09"), accept("-"));
    const Rule bracketed = (zero + d.repeat(1, 4) + open + d.repeat(1, 4) + close + d.repeat(3, 4)) |
                           (remove(chars("(\uFF08")) + zero + d.repeat(1, 4) + close + d.repeat(1, 4) + dash + d.repeat(3, 4));
    const Rule national = (zero + d.repeat(1, 4) + dash + d.repeat(1, 4) + dash + d.repeat(3, 4)) |
                          (zero + d.repeat(2, 3) + dash + d.repeat(7, 8)) | bracketed;
    // Chinese mobile numbers, whole or in groups of three, four and four ("186-0000-1111", "139
    // 1234 5678").
    const Rule mobile = (one + compose(d, chars("3456789")) + d.repeat(9, 9)) |
                        (one + compose(d, chars("3456789")) + d + dash + d.repeat(4, 4) + dash + d.repeat(4, 4));
    const Rule international = (accept("+") | cross("\uFF0B", "+")) + nonzero_in() + d.repeat(0, 2) +
                               (gap + d.repeat(1, 4)).repeat(2, 4);
    const Rule number = national | mobile | international;
    return tag_token(tag_group("telephone", tag("number_part", number))).weight(kClassCost + 0.05F);
}

}  // namespace

Rule digit_in() { return digit_from(0); }

Rule integer_digits() {
    static const Rule rule = [] {
        const Rule d = digit_in();
        const Rule plain = accept("0") | (nonzero_in() + d.repeat(0, 15));
        const Rule grouped = nonzero_in() + d.repeat(0, 2) + (remove(",") + d.repeat(3, 3)).repeat(1, 5);
        return (plain | grouped).optimize();
    }();
    return rule;
}

Rule number_classes(const Table& units, const Table& currencies) {
    return cardinal() | decimal() | fraction() | measure(units) | money(currencies) | date() | slashed_date() | time() | telephone();
}

Rule classify_text(const Rule& classes) {
    std::string wide;
    for (const char* w : kWideDigits) wide += w;
    const std::string except = std::string(kSigns) + "\n0123456789" + wide;
    // A run beginning with a Latin letter costs more, so that letters after a number are not
    // split off a unit to begin a run ("3mins は" is not "3min" and "s は").
    const std::string latinLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const Rule run = tag_token(tag("name", utf8_char(except + latinLetters) + utf8_char(except).star())).weight(kNameCost) |
                     tag_token(tag("name", chars(latinLetters) + utf8_char(except).star())).weight(2.0F * kNameCost);
    const std::string alone = std::string(kSigns) + "\n";
    // A sign alone, or a digit no class reads (kept, at a cost above every class).
    const Rule single = tag_token(tag("name", chars(alone))).weight(kNameCost) |
                        tag_token(tag("name", digit() | chars(wide)))
                            .weight(kNameCost + 1.0F);
    // A number run into Latin letters that are not one of its units ("3x", "3mins"): the number,
    // then the letters as written, at a cost between a measure's and a shorter unit followed by a
    // word ("3m" and "in").
    const Rule latin = (byte_range('a', 'z') | byte_range('A', 'Z')).plus();
    const Rule lettered = ((cardinal() | decimal()) + tag_token(tag("name", latin))).weight(kNameCost - kNumberCost + kClassCost);
    // A hyphen between Latin letters and a number ("A-5", "COVID-19") joins a name to its
    // number: no minus sign.
    const Rule positive = tag_token(tag_group("cardinal", tag("integer", integer_digits()))).weight(kNumberCost);
    const Rule hyphened = tag_token(tag("name", utf8_char(except).star() + (byte_range('a', 'z') | byte_range('A', 'Z')))).weight(kNameCost) +
                          remove("-") + positive;
    const Rule unit = (classes | run | single | lettered | hyphened).read_first().weight(1.0F);
    return unit.star();
}

Rule number_from_groups(const NumberWords& words, const std::string& zero) {
    // The digit at a place as its word: `first` for the first digit of the number (no zero).
    const auto place_rule = [&](int place, bool first, bool leading_ten) {
        Table rows;
        if (!first) rows.push_back({"0", words.zero_digit, 0.0F});
        for (int d = 1; d <= 9; ++d) rows.push_back({std::to_string(d), words.digit(d, place, leading_ten), 0.0F});
        return string_map(rows);
    };
    const Rule all_places = place_rule(3, false, false) + place_rule(2, false, false) + place_rule(1, false, false) +
                            place_rule(0, false, false);
    // A lower group of four digits, not all zero, then its scale word.
    const Rule nonzero_four = (byte_range('1', '9') + digit().repeat(3, 3)) | (accept("0") + byte_range('1', '9') + digit().repeat(2, 2)) |
                              (accept("00") + byte_range('1', '9') + digit()) | (accept("000") + byte_range('1', '9'));
    Rule lower_group = compose(nonzero_four, all_places);
    const Rule specials = string_map(words.group_specials);
    if (!words.group_specials.empty()) lower_group = lower_group.weight(0.01F) | specials;
    lower_group = lower_group.optimize();
    // The first group: one to four digits, the first not zero.
    Rule lead;
    for (int length = 1; length <= 4; ++length) {
        Rule digits = place_rule(length - 1, true, length == 2);
        for (int place = length - 2; place >= 0; --place) digits = digits + place_rule(place, false, false);
        lead = lead | digits;
    }
    Rule lead_scaled = lead;
    if (!words.group_specials.empty()) lead_scaled = lead.weight(0.01F) | specials;
    lead = lead.optimize();
    lead_scaled = lead_scaled.optimize();

    std::vector<Rule> lengths{cross("0", zero), lead};
    for (int count = 2; count <= 4; ++count) {
        Rule number = lead_scaled + insert(words.scales[count - 2]);
        for (int position = count - 2; position >= 0; --position) {
            const Rule scale = position > 0 ? insert(words.scales[position - 1]) : accept("");
            number = number + ((lower_group + scale) | cross("0000", words.empty_groups[position]));
        }
        lengths.push_back(number.optimize());
    }
    return any_of(lengths);
}

Rule digit_by_digit(const Table& digits) { return string_map(digits).plus(); }

Rule any_value() { return byte_range(1, 255).plus(); }

}  // namespace textnorm::grammars::cjk
