// The Hindi verbalize grammar: one token, as the driver serialises it, in words, each written
// after a space.

#include "Languages.hpp"
#include "hi/Numbers.hpp"

#include <string>
#include <utility>

namespace textnorm::grammars::hi {

namespace {

Rule any_value() { return byte_range(1, 255).plus(); }

Rule said(const std::string& key) { return insert(" " + word(key)); }

Rule number() { return number_words(); }

/// Any number other than exactly 1 (for the plural of a currency).
Rule not_one() {
    return compose(chars("023456789") | (byte_range('1', '9') + digit().plus()), number_words());
}

Rule negative() { return field("negative", cross("-", " " + word("minus"))); }

Rule cardinal_body() { return (negative().ques() + field("integer", number())) | field("digits", digit_words()); }

Rule decimal_body() {
    return negative().ques() + field("integer_part", number()) + said("point") + field("fractional_part", digit_words());
}

Rule fraction_class() {
    return group("fraction", field("numerator", number()) + said("fraction") + field("denominator", number()));
}

Rule measure_class() {
    Table units;
    for (const Row& row : table("hi/units.tsv")) units.push_back({row.in, " " + row.out, 0.0F});
    const Rule amount = group("cardinal", cardinal_body()) | group("decimal", decimal_body());
    return group("measure", amount + field("units", string_map(units)));
}

/// The singular and the plural of each currency (or of its minor unit, `minor`) as maps from
/// its sign.
std::pair<Rule, Rule> currency_words(bool minor) {
    Table one;
    Table many;
    for (const Row& row : table("hi/currencies.tsv")) {
        const std::string suffix = ".minor";
        const bool is_minor = row.in.size() > suffix.size() && row.in.compare(row.in.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (is_minor != minor) continue;
        const std::string sign = minor ? row.in.substr(0, row.in.size() - suffix.size()) : row.in;
        const auto bar = row.out.find('|');
        one.push_back({sign, " " + row.out.substr(0, bar), 0.0F});
        many.push_back({sign, " " + row.out.substr(bar + 1), 0.0F});
    }
    return {string_map(one), string_map(many)};
}

/// "₹500" पाँच सौ रुपये, "₹1" एक रुपया, "₹2.50" दो रुपये पचास पैसे.
Rule money_class() {
    const auto [one, many] = currency_words(false);
    const auto [minor_one, minor_many] = currency_words(true);
    const Rule whole = (field("integer_part", compose(accept("1"), number())) + field("currency", one)) |
                       (field("integer_part", not_one()) + field("currency", many));
    const Rule cents_number = compose(remove(accept("0").ques()) + byte_range('1', '9') + digit().ques(), number());
    const Rule cents = (field("fractional_part", compose(accept("01"), cents_number)) + field("minor", minor_one)) |
                       (field("fractional_part", compose(digit() + digit(), cents_number)).weight(0.1F) + field("minor", minor_many));
    // "₹10 करोड़" दस करोड़ रुपये, "₹2.5 करोड़" ढाई करोड़ रुपये: the scale, then the currency.
    const Rule fraction = field("fractional_part", digit_words());
    const Rule halves = (field("integer_part", cross("1", " " + word("one-and-a-half"))) + field("fractional_part", remove("5"))) |
                        (field("integer_part", cross("2", " " + word("two-and-a-half"))) + field("fractional_part", remove("5")));
    const Rule count = halves | (field("integer_part", number()) + (said("point") + fraction).ques()).weight(0.1F);
    Table scales;
    for (const Row& row : table("hi/scales.tsv")) scales.push_back({row.out, " " + row.out, 0.0F});
    const Rule scaled = count + field("quantity", string_map(scales)) + field("currency", many);
    return group("money", ((whole + cents.ques()) | scaled) + order());
}

/// "1ला" पहला, "2री" दूसरी, "4थे" चौथे, "21वीं" इक्कीसवीं, "5वें" पाँचवें.
Rule ordinal_class() {
    Rule irregular;
    for (const Row& row : table("hi/ordinals.tsv")) {
        const auto bar = row.out.find('|');
        const auto second = row.out.find('|', bar + 1);
        const std::string forms[] = {row.out.substr(0, bar), row.out.substr(bar + 1, second - bar - 1), row.out.substr(second + 1)};
        irregular = irregular | (field("integer", remove(row.in)) +
                                 field("gender", cross("m", " " + forms[0]) | cross("f", " " + forms[1]) | cross("o", " " + forms[2])));
    }
    const Rule regular = field("integer", number()) + field("gender", cross("m", word("ordinal-m")) | cross("f", word("ordinal-f")) |
                                                                       cross("o", word("ordinal-o")));
    return group("ordinal", irregular | regular.weight(0.1F));
}

/// A year: 1100–1999 in hundreds ("1995" उन्नीस सौ पंचानबे), any other as a number.
Rule year_words() {
    const Rule pair = compose(byte_range('1', '9') + digit(), number());
    const Rule rest = remove("00") | compose(remove("0").ques() + byte_range('1', '9') + digit().ques(), number());
    const Rule hundreds = compose(accept("1") + byte_range('1', '9') + digit() + digit(), pair + said("hundred") + rest);
    return hundreds | number().weight(0.1F);
}

Rule date_class() {
    Table names;
    for (const Row& row : table("hi/months.tsv")) {
        bool known = false;
        for (const Row& name : names) known = known || name.in == row.in;
        if (!known) names.push_back({row.in, " " + row.out, 0.0F});
    }
    // A month written by name is said as written.
    for (const Row& row : table("hi/months.tsv")) names.push_back({row.out, " " + row.out, 0.0F});
    const Rule month = field("month", string_map(names));
    const Rule year = field("year", year_words());
    // A date written year first ("2024-03-05") comes without the order marker: its fields are
    // offered in every order, and the day comes first here too.
    return group("date", (field("day", number()) + month + year + order().ques()) | (month + year + order()));
}

/// "3:30" तीन बजकर तीस मिनट, "3:00" तीन बजे.
Rule time_class() {
    const Rule positive = compose(byte_range('1', '9') + digit().ques(), number());
    const Rule minutes = field("minutes", remove("0") + said("hours-only")) |
                         (said("hours") + field("minutes", positive + said("minutes")));
    const Rule seconds = field("seconds", (remove("0")) | (positive + said("seconds")));
    return group("time", field("hours", number()) + minutes + seconds.ques() + order());
}

/// Digit by digit, a comma (a pause) between the groups as written ("1800-180-1551" एक आठ शून्य
/// शून्य, एक आठ शून्य, एक पाँच पाँच एक).
Rule telephone_class() {
    const Rule groups = digit_words() + (cross("-", ",") + digit_words()).star();
    return group("telephone", field("number_part", cross("+", " " + word("plus")).ques() + groups));
}

}  // namespace

Rule verbalize() {
    const Rule name = field("name", insert(" ") + any_value());
    return token(name | group("cardinal", cardinal_body()) | group("decimal", decimal_body()) | fraction_class() |
                 measure_class() | money_class() | ordinal_class() | date_class() | time_class() | telephone_class());
}

}  // namespace textnorm::grammars::hi
