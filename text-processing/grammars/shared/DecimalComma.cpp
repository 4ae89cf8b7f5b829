// What the German, Spanish and French grammars share (see DecimalComma.hpp).

#include "shared/DecimalComma.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace textnorm::grammars::shared {

const char* const kWhiteSpace = " \t\n\v\f\r";
// ASCII marks only: the driver mends the spacing around ASCII punctuation, and a mark such as "¿"
// or "«" stays with its word.
const char* const kEdgePunctuation = "!\"'(),.:;?[]{}";

namespace {

Rule nonzero_digit() { return byte_range('1', '9'); }

/// A space as written between the groups of a number: a space, a no-break space (U+00A0) or a
/// narrow no-break space (U+202F).
Rule group_space() { return accept(" ") | accept("\u00A0") | accept("\u202F"); }

Rule minus_sign() { return accept("-") | cross("\u2212", "-"); }

/// Rows mapping "1".."last" and, with leading zeros, "01".."09" to the number without them.
Rule small_number(int first, int last) {
    Table rows;
    for (int n = first; n <= last; ++n) {
        rows.push_back({std::to_string(n), std::to_string(n), 0.0F});
        if (n < 10) rows.push_back({"0" + std::to_string(n), std::to_string(n), 0.0F});
    }
    return string_map(rows);
}

Rule negative_field() { return tag("negative", minus_sign()); }

Rule cardinal_body(bool whole = true) {
    return negative_field().ques() + tag("integer", whole ? integer_as_digits() : integer_below_million());
}

Rule decimal_body(const Table& quantities, bool whole = true) {
    const Rule d = digit();
    const Rule comma = remove(",") + tag("fractional_part", fraction_digits());
    // A dot is a decimal point only where what follows cannot be a group of thousands.
    const Rule plain = accept("0") | (nonzero_digit() + d.repeat(0, 14));
    const Rule dot = remove(".") + tag("fractional_part", d.repeat(1, 2) | d.repeat(4, 12));
    Rule body = negative_field().ques() +
                ((tag("integer_part", whole ? integer_as_digits() : integer_below_million()) + comma) |
                 (tag("integer_part", whole ? plain : compose(plain, digit().repeat(1, 6))) + dot));
    if (!quantities.empty()) body = body + (optional_gap() + tag("quantity", string_map(quantities))).ques();
    return body;
}

Rule fraction_body() {
    // The vulgar fractions as one character.
    const Table vulgar{{"\u00BD", "1/2"}, {"\u2153", "1/3"}, {"\u2154", "2/3"}, {"\u00BC", "1/4"},
                       {"\u00BE", "3/4"}, {"\u2155", "1/5"}, {"\u2159", "1/6"}, {"\u215B", "1/8"},
                       {"\u215C", "3/8"}, {"\u215D", "5/8"}, {"\u215E", "7/8"}};
    Rule character;
    for (const Row& row : vulgar) {
        const auto slash = row.out.find('/');
        character = character | (remove(row.in) + tag("numerator", insert(row.out.substr(0, slash))) +
                                 tag("denominator", insert(row.out.substr(slash + 1))));
    }
    Table denominators;
    for (int n = 2; n <= 10; ++n) denominators.push_back({std::to_string(n), std::to_string(n), 0.0F});
    const Rule numerator = nonzero_digit() + digit().repeat(0, 2);
    const Rule written = tag("numerator", numerator) + remove("/") + tag("denominator", string_map(denominators));
    const Rule whole = tag("integer_part", integer_below_million()) + (remove(group_space()) | accept(""));
    return negative_field().ques() + (whole.ques() + (written | character));
}

}  // namespace

Rule gap() { return remove(chars(" \t\u00A0\u202F").plus()); }

Rule optional_gap() { return gap().ques(); }

Rule integer_below_million() {
    const Rule d = digit();
    const Rule plain = accept("0") | (nonzero_digit() + d.repeat(0, 5));
    const Rule lead = nonzero_digit() + d.repeat(0, 2);
    const Rule grouped = lead + ((remove(".") | remove(group_space())) + d.repeat(3, 3));
    return plain | grouped;
}

Rule integer_as_digits() {
    const Rule d = digit();
    const Rule plain = accept("0") | (nonzero_digit() + d.repeat(0, 14));
    const Rule lead = nonzero_digit() + d.repeat(0, 2);
    const Rule dots = lead + (remove(".") + d.repeat(3, 3)).repeat(1, 4);
    const Rule spaces = lead + (remove(group_space()) + d.repeat(3, 3)).repeat(1, 4);
    const Rule commas = lead + (remove(",") + d.repeat(3, 3)).repeat(2, 4);
    return plain | dots | spaces | commas;
}

Rule fraction_digits() { return digit().repeat(1, 15); }

Rule cardinal_token() {
    const Rule d = digit();
    // A leading zero ("007", "0815"): said digit by digit.
    const Rule spelled = tag("digits", accept("0") + d.repeat(1, 14));
    return tag_token(tag_group("cardinal", cardinal_body() | spelled)).weight(kClassCost);
}

Rule decimal_token(const Table& quantities) {
    return tag_token(tag_group("decimal", decimal_body(quantities))).weight(kClassCost);
}

Rule measure_token(const Table& units) {
    const Rule number = tag_group("cardinal", cardinal_body()) | tag_group("decimal", decimal_body({})) |
                        tag_group("fraction", fraction_body());
    return tag_token(tag_group("measure", number + optional_gap() + tag("units", string_map(units)))).weight(kClassCost);
}

namespace {

/// The amount of money as written: whole units, and cents after a comma or a dot ("12,50").
Rule amount_fields() {
    const Rule whole = tag("integer_part", integer_as_digits());
    return whole + ((remove(",") | remove(".")) + tag("fractional_part", digit().repeat(2, 2))).ques();
}

}  // namespace

Rule money_token(const Table& currencies, const Table& quantities) {
    const Rule d = digit();
    const Rule currency = tag("currency", string_map(currencies));
    const Rule whole = tag("integer_part", integer_as_digits());
    Rule amount = amount_fields();
    // "12,–" and "12,-": whole euros.
    amount = amount | (whole + remove(",") + remove(accept("-") | accept("\u2013")));
    // "3,5 Mio. €": a scale word after the number, whose decimals are any.
    if (!quantities.empty())
        amount = amount | (whole + (remove(",") + tag("fractional_part", d.repeat(1, 3))).ques() + optional_gap() +
                           tag("quantity", string_map(quantities)));
    // A symbol before the number stands close to it ("€12,50"): with a space between, a symbol
    // after one number and before another is the first one's ("20 € 2 Bücher").
    const Rule before = currency + (gap().weight(0.05F) | accept(""));
    const Rule body = negative_field().ques() + ((before + amount) | (amount + optional_gap() + currency));
    return tag_token(tag_group("money", body)).weight(kClassCost);
}

Rule sign_then_number_token(const Table& currencies, const Rule& classes) {
    const Rule money = tag_token(tag_group(
        "money", negative_field().ques() + amount_fields() + optional_gap() + tag("currency", string_map(currencies))));
    const Rule joined = remove(accept("\u00A0") | accept("\u202F"));
    const Rule number = compose(digit() + byte_range(1, 255).star(), classes);
    return (money + joined + number).weight(kClassCost);
}

Rule counted_noun_token(const Rule& number, const Table& nouns) {
    return tag_token(tag_group("measure", tag_group("cardinal", tag("integer", number)) + gap() + tag("units", input_set(nouns))))
        .weight(kClassCost);
}

Rule fraction_token() { return tag_token(tag_group("fraction", fraction_body())).weight(kClassCost); }

Rule range_dashes() { return accept("-") | accept("\u2013"); }

Rule year_range_token() {
    const Rule dash = remove(range_dashes());
    return tag_token(tag_group("date", tag("year", year_digits()) + dash + tag("end_year", year_digits()))).weight(kClassCost);
}

Rule number_range_token(const std::string& to, const Table& units) {
    const Rule number = tag_token(tag_group("cardinal", tag("integer", accept("0") | (nonzero_digit() + digit().repeat(0, 2)))));
    const Rule dash = remove(range_dashes());
    return (number + dash + tag_token(tag("name", insert(to))) + (number | measure_token(units))).weight(kClassCost);
}

Rule day_digits() { return small_number(1, 31); }

Rule month_digits() { return small_number(1, 12); }

Rule year_digits() { return byte_range('1', '2') + digit().repeat(3, 3); }

Rule hour_digits() { return small_number(0, 23) | cross("00", "0"); }

Rule minute_digits() {
    Table rows;
    for (int n = 0; n < 60; ++n) rows.push_back({(n < 10 ? "0" : "") + std::to_string(n), std::to_string(n), 0.0F});
    return string_map(rows);
}

Rule numeric_date_token() {
    const Rule day = tag("day", day_digits());
    const Rule month = tag("month", month_digits());
    const Rule year = tag("year", year_digits());
    Rule forms;
    for (const char* separator : {".", "/", "-"})
        forms = forms | (day + remove(separator) + month + remove(separator) + year);
    const Rule two = digit().repeat(2, 2);
    const Rule iso = year + remove("-") + tag("month", compose(two, month_digits())) + remove("-") +
                     tag("day", compose(two, day_digits()));
    return tag_token(tag_group("date", forms | iso)).weight(kClassCost);
}

Rule telephone_token() {
    const Rule d = digit();
    const Rule separator = accept(" ") | accept("-") | accept(".") | accept("/");
    // After the country code the first group may be one digit ("+33 1 23 45 67 89").
    // "+49 (0)30 1234": the trunk zero in brackets, said as a group of its own.
    const Rule trunk = remove("(") + accept("0") + cross(")", " ");
    const Rule international = accept("+") + nonzero_digit() + d.repeat(0, 2) + (accept(" ") | accept("-")) + trunk.ques() +
                               ((d.repeat(1, 8) + (separator + d.repeat(2, 8)).repeat(1, 5)) | d.repeat(6, 12));
    const Rule national = accept("0") + nonzero_digit() + (d.repeat(0, 6) + (separator + d.repeat(2, 8)).repeat(1, 5));
    const Rule bracketed = remove("(") + accept("0") + d.repeat(1, 5) + remove(")") + accept(" ") + d.repeat(3, 9) +
                           (separator + d.repeat(2, 8)).repeat(0, 3);
    const Rule unbroken = accept("0") + nonzero_digit() + d.repeat(7, 10);
    const Rule number = international | national | bracketed | unbroken;
    // Above a date's or a number's cost: "05.03.2024" is a date.
    return tag_token(tag_group("telephone", tag("number_part", number))).weight(kClassCost + 0.2F);
}

Rule electronic_token() {
    const Rule alpha = byte_range('a', 'z') | byte_range('A', 'Z');
    const Rule alnum = alpha | digit();
    const Rule label = alnum + (alnum | accept("-")).repeat(0, 62);
    const Rule domain = label + (accept(".") + label).repeat(1, 6);
    const Rule local = (alnum | chars("._%+-")).repeat(1, 64);
    const Rule email = local + accept("@") + domain;
    const Rule path_char = alnum | chars("-._~/%?=&#+:");
    const Rule scheme = (accept("https") | accept("http")) + accept("://");
    const Rule web = ((scheme + (accept("www.")).ques()) | accept("www.")) + domain + (accept("/") + path_char.star()).ques();
    return tag_token(tag_group("electronic", tag("address", email | web))).weight(kClassCost);
}

namespace {

/// The pieces of the whole-text rule: a run of `classes` or of a word, with the punctuation at
/// its edges, and the white space between runs.
struct TextUnits {
    Rule mark;
    Rule unit;
    Rule between;
};

TextUnits text_units(const Rule& classes) {
    const Rule white = chars(kWhiteSpace);
    const Rule punctuation = chars(kEdgePunctuation);
    const Rule inner = utf8_char(std::string(kWhiteSpace) + kEdgePunctuation);
    const Rule word = inner | (inner + utf8_char(kWhiteSpace).star() + inner);
    const Rule mark = tag_token(tag("name", punctuation));
    const Rule solid = classes | tag_token(tag("name", word)).weight(kWordCost);
    const Rule unit = ((mark.star() + solid + mark.star()) | mark.plus()).weight(1.0F);
    return {mark, unit, remove(white.plus())};
}

}  // namespace

Rule classify_text(const Rule& classes) {
    const TextUnits t = text_units(classes);
    const Rule white = chars(kWhiteSpace);
    return remove(white.star()) + (t.unit + (t.between + t.unit).star()).ques() + remove(white.star());
}

Rule classify_text(const Rule& classes, const Rule& last) {
    const TextUnits t = text_units(classes);
    const Rule white = chars(kWhiteSpace);
    const Rule ending = (t.mark.star() + last).weight(1.0F);
    const Rule units = (t.unit + (t.between + t.unit).star() + (t.between + ending).ques()) | ending;
    return remove(white.star()) + units.ques() + remove(white.star());
}

Rule number_from_groups(int groups, const GroupWords& words, const std::string& zero) {
    std::vector<Rule> lengths{cross("0", zero)};
    for (int count = 1; count <= groups; ++count) {
        Table lead;
        for (int n = 1; n <= 999; ++n) lead.push_back({std::to_string(n), words(n, count - 1, true), 0.0F});
        Rule number = string_map(lead);
        for (int position = count - 2; position >= 0; --position) {
            Table lower;
            for (int n = 0; n <= 999; ++n) {
                std::string digits = std::to_string(n);
                digits.insert(0, 3 - digits.size(), '0');
                lower.push_back({digits, n == 0 ? std::string() : words(n, position, false), 0.0F});
            }
            number = number + string_map(lower);
        }
        lengths.push_back(number.optimize());
    }
    return any_of(lengths);
}

Rule digit_words(const Table& digits, const std::string& separator) {
    Table rows;
    for (const Row& row : digits) rows.push_back({row.in, separator + row.out, 0.0F});
    return string_map(rows);
}

std::string cell(const Table& rows, int n) { return lookup(rows, std::to_string(n)); }

std::string lookup(const Table& rows, const std::string& key) {
    for (const Row& row : rows)
        if (row.in == key) return row.out;
    return {};
}

std::pair<std::string, std::string> singular_plural(const std::string& cell) {
    const auto bar = cell.find('|');
    if (bar == std::string::npos) return {cell, cell};
    return {cell.substr(0, bar), cell.substr(bar + 1)};
}

Rule not_one() { return chars("023456789") | (byte_range('1', '9') + digit().repeat(1, 20)); }

Rule exact_millions() { return byte_range('1', '9') + digit().star() + accept("000000"); }

std::vector<std::string> keys(const Table& rows) {
    std::vector<std::string> out;
    for (const Row& row : rows) out.push_back(row.in);
    return out;
}

std::pair<Rule, Rule> noun_maps(const Table& names, const std::vector<std::string>& only, bool keep) {
    Table singular_rows;
    Table plural_rows;
    for (const Row& row : names) {
        const bool listed = std::find(only.begin(), only.end(), row.in) != only.end();
        if (!only.empty() && listed != keep) continue;
        const auto [singular, plural] = singular_plural(row.out);
        singular_rows.push_back({row.in, " " + singular, 0.0F});
        plural_rows.push_back({row.in, " " + plural, 0.0F});
    }
    return {string_map(singular_rows), string_map(plural_rows)};
}

Rule counted_noun(const Rule& count, const Table& nouns) {
    return group("cardinal", field("integer", count)) + field("units", insert(" ") + input_set(nouns));
}

Rule spaced_map(const Table& rows) {
    Table spaced;
    for (const Row& row : rows) spaced.push_back({row.in, " " + row.out, row.weight});
    return string_map(spaced);
}

Rule electronic_reading(const Table& words, const std::function<std::string(int)>& digit) {
    Table rows;
    for (const auto& [sign, key] : std::vector<std::pair<std::string, std::string>>{
             {".", "dot"}, {"@", "at"}, {"/", "slash"}, {"-", "dash"}, {"_", "underscore"}, {":", "colon"}})
        rows.push_back({sign, " " + lookup(words, key) + " ", 0.0F});
    for (int n = 0; n <= 9; ++n) rows.push_back({std::to_string(n), " " + digit(n) + " ", 0.0F});
    return group("electronic", field("address", rewrite_all(rows)));
}

Rule telephone_digits(const Rule& digit_word, const std::string& plus) {
    const Rule separator = remove(chars(" -./")) + insert(",");
    // A word the classify grammar kept before the number ("al", "Tel.:"), as written.
    const Rule prefix = insert(" ") + field("prefix", (byte_range(1, '"' - 1) | byte_range('"' + 1, 255)).plus());
    return group("telephone", prefix.ques() + field("number_part", cross("+", " " + plus).ques() + digit_word.plus() +
                                                                       (separator + digit_word.plus()).star()));
}

}  // namespace textnorm::grammars::shared
