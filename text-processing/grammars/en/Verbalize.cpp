// The English verbalize grammar: one token, as the driver serialises it, in words. The
// readings are those of the rule-based spoken form, word for word.

#include <string>

#include "Languages.hpp"
#include "en/Addresses.hpp"
#include "en/Numbers.hpp"

namespace textnorm::grammars::en {

namespace {

/// The words of a "one|many|…" column.
std::vector<std::string> split_bar(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
        parts.push_back(text.substr(from, bar - from));
    parts.push_back(text.substr(from));
    return parts;
}

/// Digits of any count but "1" ("0", "2", "10", …).
Rule not_one() { return chars("023456789") | (digit() + digit().plus()); }

/// A value copied, after a space (the values copied never hold a double quote, which could
/// end them).
Rule copied() { return insert(" ") + (byte_range(1, '"' - 1) | byte_range('"' + 1, 255)).plus(); }

Rule minus() { return field("negative", cross("-", " minus")); }

/// A house number as said: up to two digits as a number, three as a digit and a number ("221"
/// two twenty one, "305" three zero five), four as a year is ("1600" sixteen hundred) with
/// "zero" for "oh", more digit by digit.
Rule house_number() {
    const Rule d = digit();
    const Rule nz = byte_range('1', '9');
    const Rule first = compose(nz, digit_word());
    const Rule three = first + ((remove("0") + insert(" zero") + compose(nz, digit_word())) |
                                compose(nz + d, two_digit_words()) | cross("00", " hundred"));
    const Rule four = compose(compose(nz + d.repeat(3, 3), year_words()), rewrite_all({{" oh", " zero", 0.0F}}));
    return below_hundred() | three | four | compose(nz + d.repeat(4, 5), spelled_digits());
}

/// A number said in pairs, as flight numbers are: up to two digits as a number, three as a digit
/// and a pair ("123" one twenty three), four as two pairs ("1234" twelve thirty four, "1005" ten
/// oh five, "1200" twelve hundred).
Rule pairs_number() {
    const Rule d = digit();
    const Rule nz = byte_range('1', '9');
    const Rule pair = cross("00", " hundred") | (remove("0") + insert(" oh") + compose(nz, digit_word())) |
                      compose(nz + d, two_digit_words());
    return below_hundred() | (compose(nz, digit_word()) + pair) | (compose(nz + d, two_digit_words()) + pair);
}

Rule cardinal() {
    return group("cardinal", (minus().ques() + field("integer", number_words(Reading::with_and))) |
                                 field("digits", spelled_digits()) | field("house", house_number()) |
                                 field("pairs", pairs_number()));
}

Rule ordinal() { return group("ordinal", field("integer", ordinal_words())); }

Rule decimal() {
    const Rule integer = field("integer_part", number_words(Reading::plain));
    const Rule point = field("fractional_part", insert(" point") + spelled_digits());
    const Rule quantity = field("quantity", copied());
    return group("decimal", minus().ques() + ((integer.ques() + point + quantity.ques()) | (integer + quantity)));
}

Rule money() {
    std::vector<Rule> currencies;
    for (const Row& row : table("en/currencies.tsv")) {
        const std::vector<std::string> words = split_bar(row.out);
        const std::string& one = words.at(0);
        const std::string& many = words.at(1);
        const std::string& minorOne = words.at(2);
        const std::string& minorMany = words.at(3);
        const Rule sign = field("currency", remove(row.in));
        const Rule amount = compose(chars("23456789") | (byte_range('1', '9') + digit().plus()),
                                    number_words(Reading::amount));
        const Rule major = field("integer_part", cross("1", " one " + one)) |
                           field("integer_part", amount + insert(" " + many));
        const Rule minorWords =
            compose((accept("0") + chars("23456789")) | (byte_range('1', '9') + digit()), two_digit_words());
        const Rule minor = field("fractional_part", cross("01", " one " + minorOne)) |
                           field("fractional_part", minorWords + insert(" " + minorMany));
        const Rule plain = (major + minor.ques()) | (field("integer_part", remove("0")) + minor) |
                           field("integer_part", cross("0", " zero " + many));
        const Rule scaled = field("integer_part", number_words(Reading::plain)) +
                            field("decimal_part", insert(" point") + spelled_digits()).ques() +
                            field("quantity", copied()) + insert(" " + many);
        currencies.push_back(sign + (plain | scaled));
    }
    return group("money", any_of(currencies));
}

Rule measure() {
    Table one, many;
    for (const Row& row : table("en/units.tsv")) {
        const std::vector<std::string> words = split_bar(row.out);
        one.push_back({row.in, " " + words.at(0), 0.0F});
        many.push_back({row.in, " " + words.at(1), 0.0F});
    }
    const Rule single = field("units", string_map(one));
    const Rule plural = field("units", string_map(many));
    // A rate's unit after "per", always one ("per milliliter").
    const Rule per = field("per", insert(" per") + string_map(one));
    // "1 km" is one kilometer; every other count, and every decimal, many.
    const Rule count =
        (group("cardinal", minus().ques() + field("integer", cross("1", " one"))) + single) |
        (group("cardinal", minus().ques() + field("integer", compose(not_one(), number_words(Reading::with_and)))) +
         plural);
    const Rule fractional =
        group("decimal", minus().ques() + (field("integer_part", number_words(Reading::with_and)) | insert(" zero")) +
                             field("fractional_part", insert(" point") + spelled_digits())) +
        plural;
    // "60/min": the number, then the rate's unit.
    const Rule bare = group("cardinal", minus().ques() + field("integer", number_words(Reading::with_and))) + per;
    return group("measure", ((count | fractional) + per.ques()) | bare);
}

Rule time() {
    const Rule hours = field("hours", number_words(Reading::plain));
    // "05" → "oh five", "30" → "thirty"; "00" says nothing, or "o'clock" without a suffix.
    const Rule oh = remove("0") + insert(" oh") + compose(byte_range('1', '9'), digit_word());
    const Rule minuteWords = oh | compose(byte_range('1', '5') + digit(), two_digit_words());
    const Rule suffix = field("suffix", copied());
    const Rule zone = field("zone", copied()).ques();
    const Rule clock = hours + ((field("minutes", minuteWords) + suffix.ques()) |
                                (field("minutes", cross("00", " o'clock"))) | (field("minutes", remove("00")) + suffix));
    // "1:05:09": "one hour five minutes and nine seconds".
    const Rule twoDigits = cross("00", " zero") | two_digit_words();
    const auto counted = [&](const char* key, const Rule& value, const std::string& unit) {
        return field(key, (compose(accept("1") | accept("01"), value) + insert(" " + unit)) |
                              (compose(chars("023456789") | (accept("0") + chars("023456789")) |
                                           (byte_range('1', '9') + digit()),
                                       value) +
                               insert(" " + unit + "s")));
    };
    const Rule seconds = counted("hours", number_words(Reading::plain), "hour") +
                         counted("minutes", twoDigits, "minute") + insert(" and") +
                         counted("seconds", twoDigits, "second");
    const Rule bare = hours + suffix;
    return group("time", (clock | seconds | bare) + zone);
}

Rule date() {
    const Rule d = digit();
    const Rule nz = byte_range('1', '9');
    const Rule month = field("month", copied());
    const Rule day = field("day", compose(nz + d.ques(), ordinal_words()));
    const Rule comma = field("comma", accept(",")).ques();
    const Rule yearReading = year_words() | compose(accept("0") + d, spelled_digits()) | compose(nz + d, below_hundred());
    const Rule year = field("year", yearReading);
    const Rule marker = order().ques();
    const Rule monthFirst = month + day + (comma + year).ques() + marker;
    const Rule dayFirst =
        field("day", insert(" the") + compose(nz + d.ques(), ordinal_words()) + insert(" of")) + month +
        (comma + year).ques() + marker;
    const Rule decades = field("decade", last_word(year_words(), table("en/decades.tsv")) |
                                             last_word(compose(nz + accept("0"), below_hundred()), table("en/decades.tsv")));
    const Rule monthYear = month + year + marker;
    return group("date", monthFirst | dayFirst | monthYear | field("year", year_words()) | decades);
}

/// Digit by digit in the groups as written, zero said "oh" as in a telephone number ("555-0134"
/// five five five, oh one three four).
Rule telephone() {
    const Rule digitWord = cross("0", " oh") | compose(byte_range('1', '9'), digit_word());
    const Rule number = (cross("+", " plus")).ques() + (digitWord | cross(", ", ",")).plus();
    return group("telephone", field("number_part", number));
}

Rule fraction() {
    const Rule d = digit();
    const Rule nz = byte_range('1', '9');
    const Rule words = number_words(Reading::plain);
    // The denominator: "half"/"halves" and the like from the table, "over one" for 1, and
    // otherwise the ordinal, plural after any numerator but 1.
    Table one, many;
    for (const Row& row : table("en/fraction_words.tsv")) {
        const std::vector<std::string> w = split_bar(row.out);
        one.push_back({row.in, " " + w.at(0), 0.0F});
        many.push_back({row.in, " " + w.at(1), 0.0F});
    }
    const Rule special = input_set(one);
    const Rule other = compose((d + d.plus()) | chars("056789"), ordinal_words());
    const Rule single = field("denominator", string_map(one) | cross("1", " over one") | other);
    const Rule plural = field("denominator", string_map(many) | cross("1", " over one") | (other + insert("s")));
    (void)special;
    const Rule simple = (field("numerator", cross("1", " one")) + single) |
                        (field("numerator", compose(not_one(), words)) + plural);
    const Rule whole = field("integer_part", words) + insert(" and");
    const Rule half = field("numerator", remove("1")) + field("denominator", cross("2", " a half"));
    (void)nz;
    return group("fraction", simple | (whole + (half | simple.weight(0.1F))));
}

Rule range() {
    const Rule year = field("year", year_words()) + insert(" to");
    const Rule joiner = field("joiner", cross("to", " to") | cross("-", " -"));
    return group("range", (cardinal() + joiner + cardinal()) |
                              (year + (field("end_year", year_words()) | cardinal())) |
                              (cardinal() + insert(" to") + measure()));
}

Rule roman() {
    return group("roman", field("prefix", copied()) + (field("integer", number_words(Reading::plain)) |
                                                       field("ordinal", ordinal_words())));
}

}  // namespace

Rule verbalize() {
    return token(field("name", byte_range(1, 255).plus()) | cardinal() | ordinal() | decimal() | money() |
                 measure() | time() | date() | telephone() | fraction() | roman() | range() | address_words());
}

}  // namespace textnorm::grammars::en
