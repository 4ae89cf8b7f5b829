// The English classify grammar: rewrites a whole text as tagged tokens. Every run of text
// between ASCII white space is one unit: punctuation marks at its edges become tokens of their
// own, and the rest is one class token or, when no class reads it, a word kept as written
// ("name"). Classes may span white space ("Jan 5, 2024"); a unit costs 1 and each class adds
// its own cost, so the reading with fewest units wins, then the cheapest class. The classes'
// costs follow the order in which the rule-based spoken form asks its classes.

#include <string>

#include "Languages.hpp"
#include "en/Addresses.hpp"
#include "en/Numbers.hpp"
#include "tn/en/SymbolNames.hpp"

namespace textnorm::grammars::en {

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";
// The marks split off the edges of a run as tokens of their own.
constexpr const char* kEdgePunctuation = "!\"'(),.:;?[]`{}";

// Costs beside the unit's 1: a class reading beats the same text as a word.
constexpr float kAbbreviationCost = 0.05F;
constexpr float kMoneyCost = 0.1F;
constexpr float kMeasureCost = 0.15F;
constexpr float kDateCost = 0.2F;
constexpr float kTimeCost = 0.25F;
constexpr float kFractionCost = 0.3F;
constexpr float kAddressCost = 0.31F;
constexpr float kRangeCost = 0.32F;
constexpr float kTelephoneCost = 0.35F;
constexpr float kRomanCost = 0.02F;
constexpr float kOrdinalCost = 0.4F;
constexpr float kDecimalCost = 0.45F;
constexpr float kCardinalCost = 0.5F;
constexpr float kWordCost = 1.0F;
constexpr float kMarkCost = 0.01F;

Rule nonzero_digit() { return byte_range('1', '9'); }

/// One or more spaces, dropped.
Rule spaces() { return remove(accept(" ").plus()); }

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string capitals(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

/// The rows read in lower case, capitalised or in capitals, each writing its output, or with
/// `kept` the text as it was read.
Rule any_case(const Table& rows, bool kept = false) {
    Table variants;
    for (const Row& row : rows) {
        for (const std::string& form : {row.in, capitalised(row.in), capitals(row.in)}) {
            bool known = false;
            for (const Row& v : variants) known = known || v.in == form;
            if (!known) variants.push_back({form, kept ? form : row.out, row.weight});
        }
    }
    return string_map(variants);
}

/// Digits as written, commas between groups of three removed: "0", or no leading zero.
Rule integer() {
    const Rule d = digit();
    const Rule plain = accept("0") | (nonzero_digit() + d.repeat(0, 20));
    const Rule grouped = nonzero_digit() + d.repeat(0, 2) + (remove(",") + d.repeat(3, 3)).repeat(1, 6);
    return plain | grouped;
}

Rule negative() { return tag("negative", accept("-")); }

/// The fields of a cardinal.
Rule cardinal_fields() {
    const Rule d = digit();
    // A count of any length the number words reach (21 digits), "0", or groups of three after
    // commas; minus before any of them.
    const Rule signed_number = negative() + tag("integer", integer());
    // A leading zero, or more digits than the number words reach: said digit by digit (codes
    // and serials; telephone numbers and the numbers said after "dial" are read elsewhere).
    const Rule spelled = tag("digits", (nonzero_digit() + d.repeat(21, 60)) | (accept("0") + d.plus()));
    return tag("integer", integer()) | signed_number | spelled;
}

/// Digits said one by one, as a cardinal's "digits" field.
Rule spelled_token(const Rule& digits) { return tag_token(tag_group("cardinal", tag("digits", digits))); }

/// Digits dialled or called ("dial 911", "call 5551234"): a telephone number without groups.
Rule dialled_token(const Rule& digits) { return tag_token(tag_group("telephone", tag("number_part", digits))); }

Rule cardinal() { return tag_token(tag_group("cardinal", cardinal_fields())).weight(kCardinalCost); }

Rule ordinal() {
    const Rule d = digit();
    const Rule notTeen = (d.star() + chars("023456789")).ques();
    const auto ending = [&](const char* last, const char* suffix) {
        return compose(integer(), notTeen + accept(last)) + remove(suffix);
    };
    const Rule th = compose(integer(), (d.star() + chars("0456789")) | (d.star() + accept("1") + chars("123"))) +
                    remove("th");
    const Rule number = ending("1", "st") | ending("2", "nd") | ending("3", "rd") | th;
    return tag_token(tag_group("ordinal", tag("integer", number))).weight(kOrdinalCost);
}

/// A scale word after a number ("million").
Rule scale_word() { return input_set(table("en/decimal_scales.tsv")); }

Rule decimal() {
    const Rule d = digit();
    const Rule grouped = nonzero_digit() + d.repeat(0, 2) + (remove(",") + d.repeat(3, 3)).repeat(1, 5);
    const Rule whole = accept("0") | (nonzero_digit() + d.repeat(0, 17)) | grouped;
    const Rule quantity = (spaces() + tag("quantity", scale_word())).ques();
    const Rule pointed = tag("integer_part", whole).ques() + remove(".") + tag("fractional_part", d.plus()) + quantity;
    const Rule scaled = tag("integer_part", whole) + spaces() + tag("quantity", scale_word());
    return tag_token(tag_group("decimal", negative().ques() + (pointed | scaled))).weight(kDecimalCost);
}

/// An amount; with `only_sign_after`, only one whose sign is written after it ("20 €").
Rule money(bool only_sign_after = false) {
    const Rule d = digit();
    Table symbols;
    for (const Row& row : table("en/currencies.tsv")) symbols.push_back({row.in, row.in, 0.0F});
    const Rule currency = tag("currency", string_map(symbols)) + remove(accept(" ").star());
    // The minor units as two digits, trailing zeros dropped: ".5" and ".50" are 50, ".05" is 5;
    // none at all for ".0" or ".00".
    const Rule zeros = remove(accept("0").star());
    const Rule minor = compose(d + ((d + zeros) | (insert("0") + zeros)), (d + nonzero_digit()) | (nonzero_digit() + d));
    const Rule noMinor = (remove(".") + remove(accept("0").plus())) | accept("");
    // No whole part written ("$.50") is zero, only before the minor units: a sign alone is no
    // amount.
    const Rule whole = tag("integer_part", integer());
    const Rule cents = remove(".") + tag("fractional_part", minor);
    const Rule plain = (whole + (cents | noMinor)) | (tag("integer_part", insert("0")) + cents);
    // With a scale: "$5.5B", "€3.5 million".
    Table scales;
    for (const Row& row : table("en/money_scales.tsv")) scales.push_back({row.in, row.out, 0.0F});
    const Rule scaled = tag("integer_part", integer()) + (remove(".") + tag("decimal_part", d.plus())).ques() +
                        remove(accept(" ").star()) + tag("quantity", string_map(scales));
    // Cents after the number, 1 to 99: "50¢" is said as "$0.50".
    // The sign written after the amount ("20 $", "20\u00A0€", "5 ¢"): the amount's currency,
    // whatever white space stands between.
    const Rule between = remove((chars(kWhiteSpace) | accept("\u00A0") | accept("\u202F")).star());
    const Rule centSign = tag("currency", insert("$")) + tag("integer_part", insert("0")) +
                          tag("fractional_part", (insert("0") + nonzero_digit()) | (nonzero_digit() + d)) + between +
                          remove("\u00A2");
    const Rule signAfter = whole + (cents | noMinor) + between + tag("currency", string_map(symbols));
    if (only_sign_after) return tag_token(tag_group("money", signAfter)).weight(kMoneyCost);
    return tag_token(tag_group("money", (currency + (plain | scaled)) | centSign | signAfter)).weight(kMoneyCost);
}

/// The measure's number and unit (the body of its group).
/// Which measures: every one, every one but those whose unit is "in" after a space, or only
/// those (before most words "5 in" is a number and the preposition).
enum class Inches { any, without_spaced, only_spaced };

Rule measure_fields(Inches inches = Inches::any);

Rule measure(Inches inches) { return tag_token(tag_group("measure", measure_fields(inches))).weight(kMeasureCost); }

Rule measure_fields(Inches inches) {
    const Rule d = digit();
    Table letters, others;
    for (const Row& row : table("en/units.tsv")) {
        const bool oneLetter = row.in.size() == 1 && ((row.in[0] >= 'a' && row.in[0] <= 'z') ||
                                                     (row.in[0] >= 'A' && row.in[0] <= 'Z'));
        (oneLetter ? letters : others).push_back({row.in, row.in, 0.0F});
    }
    // A one-letter unit after a space; any other right after the number or after spaces.
    Table othersButInches;
    for (const Row& row : others)
        if (row.in != "in") othersButInches.push_back(row);
    const Rule oneLetter = spaces() + tag("units", string_map(letters));
    const Rule attached = tag("units", string_map(others));
    Rule unit = oneLetter | (remove(accept(" ").star()) + attached);
    if (inches == Inches::without_spaced)
        unit = oneLetter | attached | (spaces() + tag("units", string_map(othersButInches)));
    if (inches == Inches::only_spaced) unit = spaces() + tag("units", accept("in"));
    const Rule minus = (negative() + remove(accept(" ").star())).ques();
    const Rule count = tag_group("cardinal", minus + tag("integer", integer()));
    const Rule grouped = nonzero_digit() + d.repeat(0, 2) + (remove(",") + d.repeat(3, 3)).repeat(1, 5);
    const Rule whole = accept("0") | (nonzero_digit() + d.repeat(0, 17)) | grouped;
    const Rule fractional = tag_group("decimal", minus + tag("integer_part", whole).ques() + remove(".") +
                                                     tag("fractional_part", d.plus()));
    // A rate: a unit after "/" ("100 mg/ml", "60/min"), said "per" and the unit.
    Table units;
    for (const Row& row : table("en/units.tsv")) units.push_back({row.in, row.in, 0.0F});
    const Rule per = remove("/") + tag("per", string_map(units));
    return ((count | fractional) + unit + per.ques()) | (count + per);
}

Rule range() {
    // "5-10": two cardinals; "1990-2000", "1990-95": a year to a year or a number; "5-10 km":
    // a cardinal to a measure.
    const Rule d = digit();
    const Rule left = tag_group("cardinal", cardinal_fields());
    const Rule year = tag("year", nonzero_digit() + d.repeat(3, 3));
    const Rule to = remove(accept("-") | accept("\u2013"));
    // Two numbers of up to three digits are a score or a range ("52-48", fifty two to forty
    // eight); longer ones keep the hyphen.
    const Rule shortNumber = tag_group("cardinal", compose(d.repeat(1, 3), cardinal_fields()));
    const Rule pairs = (shortNumber + to + tag("joiner", insert("to")) + shortNumber) |
                       (left + to + tag("joiner", insert("-")) + tag_group("cardinal", cardinal_fields())).weight(0.01F);
    const Rule body = pairs.weight(0.01F) |
                      (year + to + (tag("end_year", nonzero_digit() + d.repeat(3, 3)) | left)) |
                      (left + to + tag_group("measure", measure_fields(Inches::without_spaced)));
    return tag_token(tag_group("range", body)).weight(kRangeCost);
}

Rule time() {
    const Rule d = digit();
    // The hour without a leading zero, 0 to 23.
    const Rule hour = (remove("0").ques() + d) | (accept("1") + d) | (accept("2") + chars("0123"));
    const Rule minute = chars("012345") + d;
    const Rule suffix = remove(accept(" ").star()) + tag("suffix", any_case(table("en/time_markers.tsv")));
    const Rule zone = remove(accept(" ").star()) + tag("zone", any_case(table("en/time_zones.tsv")));
    const Rule clock = tag("hours", hour) + remove(":") + tag("minutes", minute);
    const Rule seconds = tag("hours", hour) + remove(":") + tag("minutes", minute) + remove(":") +
                         tag("seconds", minute);
    const Rule dotted = tag("hours", hour) + remove(".") + tag("minutes", minute) + suffix;
    const Rule bare = tag("hours", hour) + suffix;
    const Rule body = ((clock + suffix.ques()) | seconds | dotted | bare) + zone.ques();
    return tag_token(tag_group("time", body)).weight(kTimeCost);
}

Rule date() {
    const Rule d = digit();
    const Rule nz = nonzero_digit();
    const Rule dots = remove(accept(".").star());
    const Rule month = tag("month", any_case(table("en/months.tsv")) + dots);
    const Rule dayNumber = (remove("0").ques() + nz) | (chars("12") + d) | (accept("3") + chars("01"));
    const Rule ending = remove(accept("st") | accept("nd") | accept("rd") | accept("th")).ques();
    const Rule day = tag("day", dayNumber) + ending;
    const Rule year = tag("year", nz + d.repeat(3, 3));
    const Rule gap = remove(accept(" ").plus() | accept("-"));
    const Rule comma = tag("comma", accept(",")) + remove(accept(" ").star());
    const Rule beforeYear = comma | gap;
    const Rule order = tag_order();
    // "Jan 5", "Jan 5, 2024", "5 January 2024", "the 5 January".
    const Rule monthFirst = month + gap + day + (beforeYear + year).ques() + order;
    const Rule dayFirst = remove("the ").ques() + day + gap + month + (beforeYear + year).ques() + order;

    // Numeric: "2024-03-05", "03/05/2024" (month first), "25/12/24" (day first when it must be).
    const Rule monthNumber = compose(remove("0").ques() + ((nz) | (accept("1") + chars("012"))),
                                     string_map(table("en/month_numbers.tsv")));
    const Rule numericMonth = tag("month", monthNumber);
    const Rule bigDay = tag("day", (accept("1") + chars("3456789")) | (accept("2") + d) | (accept("3") + chars("01")));
    const Rule yearField = tag("year", (nz + d.repeat(3, 3)) | d.repeat(2, 2));
    std::vector<Rule> numeric;
    for (const char* separator : {"/", "-", "."}) {
        const Rule s = remove(separator);
        // Year first: without the order marker, so the driver offers the fields month first.
        numeric.push_back(tag("year", nz + d.repeat(3, 3)) + s + numericMonth + s + day);
        numeric.push_back(numericMonth + s + day + s + yearField + order);
        numeric.push_back(bigDay + s + numericMonth + s + yearField + order);
    }
    // A month and a year ("May 1999", the month as written); decades "1990s", "'90s". Four digits without a month
    // are a year in running text (`running_year`, `numbers_in_context`).
    const Rule writtenMonth = tag("month", any_case(table("en/months.tsv"), true) + accept(".").ques());
    const Rule monthYear = writtenMonth + gap + year + order;
    const Rule decade = tag("decade", (nz + d.repeat(2, 2) + accept("0")) | (remove("'").ques() + d + accept("0"))) +
                        remove("s");
    const Rule forms = monthFirst | dayFirst | monthYear | decade | any_of(numeric);
    return tag_token(tag_group("date", forms)).weight(kDateCost);
}

Rule abbreviation() {
    return tag_token(tag("name", string_map(table("en/abbreviations.tsv")))).weight(kAbbreviationCost);
}

Rule telephone() {
    // Seven digits or more in groups split by spaces, hyphens, dots or parentheses, each group
    // said digit by digit; an optional "+" in front.
    const Rule d = digit();
    const Rule separator = chars(" ()-.").plus();
    const Rule anyGroups = remove("(").ques() + d.plus() + (cross(separator, accept(", ")) + d.plus()).plus() +
                           remove(")").ques();
    // Groups split by spaces alone begin with at most three digits or a 0 ("555 123 4567", "020
    // 7946 0958"): "1999 1500" is a year and a count.
    const Rule anything = byte_range(1, 255).star();
    const Rule marked = compose(anything + chars("()-.") + anything, anyGroups);
    const Rule spaced = (d.repeat(1, 3) | (accept("0") + d.plus())) + (cross(accept(" ").plus(), accept(", ")) + d.plus()).plus();
    const Rule groups = marked | spaced;
    const Rule sevenDigits = ((accept(", ").ques() + d).repeat(7, 7) + (accept(", ") | d).star());
    const Rule number = (accept("+") + remove(accept(" ").star())).ques() + compose(groups, sevenDigits);
    return tag_token(tag_group("telephone", tag("number_part", number))).weight(kTelephoneCost);
}

/// A local North American number, three digits and four ("555-0134"): a telephone number,
/// not a range.
Rule local_telephone() {
    const Rule d = digit();
    const Rule number = d.repeat(3, 3) + cross("-", ", ") + d.repeat(4, 4);
    return tag_token(tag_group("telephone", tag("number_part", number))).weight(kRangeCost - 0.02F);
}

Rule fraction() {
    // "1/2", "3 1/2": numerator and denominator without leading zeros.
    const Rule number = accept("0") | (nonzero_digit() + digit().repeat(0, 17));
    const Rule simple = tag("numerator", number) + remove("/") + tag("denominator", number);
    const Rule mixed = tag("integer_part", number) + spaces() + simple;
    // The fraction characters, alone or after a whole number ("½", "3½", "3 ½").
    Rule character;
    for (const Row& row : table("en/fraction_characters.tsv")) {
        const auto slash = row.out.find('/');
        character = character | (remove(row.in) + tag("numerator", insert(row.out.substr(0, slash))) +
                                 tag("denominator", insert(row.out.substr(slash + 1))));
    }
    const Rule mixedCharacter = tag("integer_part", number) + remove(accept(" ").star()) + character;
    return tag_token(tag_group("fraction", simple | mixed | character | mixedCharacter)).weight(kFractionCost);
}

/// A roman numeral of 1 to 3999 in capitals or in small letters → its value in digits.
Rule roman_value() {
    std::vector<Rule> cases;
    for (const bool small : {false, true}) {
        const auto place = [&](const std::string& one, const std::string& five, const std::string& ten) {
            Table rows;
            for (const Row& row : table("en/roman_numerals.tsv")) {
                std::string letters;
                for (const char c : row.in) letters += c == 'I' ? one : c == 'V' ? five : ten;
                rows.push_back({letters, row.out, 0.0F});
            }
            return string_map(rows) | insert("0");
        };
        const std::string m = small ? "m" : "M";
        const Rule thousands = cross(m, "1") | cross(m + m, "2") | cross(m + m + m, "3") | insert("0");
        const Rule value = thousands + place(small ? "c" : "C", small ? "d" : "D", m) +
                           place(small ? "x" : "X", small ? "l" : "L", small ? "c" : "C") +
                           place(small ? "i" : "I", small ? "v" : "V", small ? "x" : "X");
        cases.push_back(value);
    }
    // Four digits with leading zeros, written without them; "0000" (no letters) is none.
    return compose(any_of(cases), remove(accept("0").star()) + nonzero_digit() + digit().star()).optimize();
}

Rule roman() {
    // "Chapter IV" is counted; "Henry VIII", after a capitalised name, is an ordinal (two
    // letters or more).
    Table divisions;
    for (const Row& row : table("en/roman_divisions.tsv")) divisions.push_back({row.in, row.in, 0.0F});
    const Rule division = tag("prefix", any_case(divisions, true)) + spaces() + tag("integer", roman_value());
    const Rule lower = byte_range('a', 'z');
    const Rule name = byte_range('A', 'Z') + lower.plus();
    const Rule numeral = compose(utf8_char().repeat(2, 20), roman_value());
    const Rule named = tag("prefix", name) + spaces() + tag("ordinal", numeral);
    return tag_token(tag_group("roman", division | named.weight(0.01F))).weight(kRomanCost);
}

Rule address() {
    // "and/or" is two words joined, not an address: read as written, before the address.
    return tag_token(tag_group("electronic", address_fields())).weight(kAddressCost) |
           tag_token(tag("name", kept_slash_words())).weight(kAddressCost - 0.01F);
}

/// The words of a table read in lower case, capitalised or in capitals, each kept as written.
Rule words_of(const Table& rows) { return any_case(rows, true); }

/// A year, 1000 to 2099, as a date token.
Rule year_token() {
    const Rule d = digit();
    const Rule year = tag("year", (accept("1") + d.repeat(3, 3)) | (accept("20") + d + d));
    return tag_token(tag_group("date", year)).weight(kDateCost);
}

/// Four digits from 1100 to 2099, as written: in running text a year unless what follows
/// counts with them.
Rule year_digits() {
    const Rule d = digit();
    return (accept("1") + nonzero_digit() + d + d) | (accept("20") + d + d);
}

/// A year standing between words ("the 1998 World Cup", "It was 1984."): dearer than a year
/// a word makes one, cheaper than the count the same digits are alone.
Rule running_year() {
    return tag_token(tag_group("date", tag("year", year_digits()))).weight(kCardinalCost - 0.05F);
}

/// A code of letters and digits in one word ("B59", "12B", "AB1234", "X7Y2", "101A"): each run
/// of letters as written, each run of digits a number of one or two digits or a round hundred or
/// thousand ("B fifty nine", "T1000" T one thousand), else digit by digit ("AB one two three
/// four"). Capitals and one digit 0, 1 or 2 are no code ("CO2", "A1"). Dearer than every class
/// that reads a word of letters and digits ("5km", "3rd", "10am"), cheaper than the word kept.
Rule serial_runs() {
    const Rule d = digit();
    const Rule upper = byte_range('A', 'Z');
    const Rule letter = upper | byte_range('a', 'z');
    const Rule letters = tag_token(tag("name", letter.plus()));
    const Rule round = nonzero_digit() + (accept("00") | accept("000"));
    // Said digit by digit: a leading zero, or three digits and more that are no round hundred
    // or thousand.
    const Rule three = nonzero_digit() + ((nonzero_digit() + d) | (accept("0") + nonzero_digit()));
    const Rule four = nonzero_digit() + ((nonzero_digit() + d + d) | (accept("0") + nonzero_digit() + d) |
                                         (accept("00") + nonzero_digit()));
    const Rule spelled = spelled_token((accept("0") + d.star()) | three | four | (nonzero_digit() + d.repeat(4, 60)));
    const Rule digits =
        tag_token(tag_group("cardinal", tag("integer", (nonzero_digit() + d.ques()) | round))) | spelled;
    // Runs of letters and digits in turn, at least one of each.
    const Rule runs = (letters + digits + (letters + digits).star() + letters.ques()) |
                      (digits + letters + (digits + letters).star() + digits.ques());
    const Rule word = difference((letter | d).plus(), upper.plus() + chars("012"));
    return compose(word, runs);
}

Rule serial_code() { return serial_runs().weight(0.9F); }

/// "#" before a number or a code ("#7", "#12345", "#A12"): the sign said "number", then a number
/// of one or two digits, longer digits one by one, or the code.
Rule hash_code() {
    const Rule d = digit();
    const Rule hash = tag_token(tag("name", cross("#", "number")));
    const Rule number = tag_token(tag_group("cardinal", tag("integer", nonzero_digit() + d.ques())));
    const Rule spelled = spelled_token((accept("0") + d.star()) | (nonzero_digit() + d.repeat(2, 60)));
    return (hash + (number | spelled | serial_runs())).weight(0.9F);
}

/// A code whose pieces hyphens or slashes join, with a letter and a digit among them ("ABC-123",
/// "T-1000", "INV-2024-001", "12-B", "F-16", "R2/D2"): the separators kept and each piece said as
/// in a code of one word, but that a piece of digits alone is a number up to four digits
/// ("ABC-one hundred twenty three", "twelve-B", "R two/D two"), as the rule classes say it; and
/// a number per letter ("10/a" ten per A).
Rule hyphen_code() {
    const Rule d = digit();
    const Rule letter = byte_range('A', 'Z') | byte_range('a', 'z');
    const Rule any = byte_range(1, 255).star();
    // The number words of a reading, without the space each of them writes before itself.
    const auto words = [&](const Rule& digits, const Rule& reading) {
        return compose(compose(digits, reading), remove(" ") + any);
    };
    const Rule number = number_words(Reading::plain);
    const Rule spelled = spelled_digits();
    const Rule numberOnly = words(nonzero_digit() + d.repeat(0, 3), number) |
                            words((accept("0") + d.star()) | (nonzero_digit() + d.repeat(4, 60)), spelled);
    const Rule round = nonzero_digit() + accept("0").repeat(2, 60);
    const Rule run = words(accept("0") + d.star(), spelled) | words(nonzero_digit() + d.ques(), number) |
                     words(round, number) | words(difference(nonzero_digit() + d.repeat(2, 60), round), spelled);
    const Rule letters = letter.plus();
    const Rule space = insert(" ");
    const Rule withLetters = (letters + (space + run + space + letters).star() + (space + run).ques()) |
                             (run + space + letters + (space + run + space + letters).star() + (space + run).ques());
    const Rule piece = withLetters | numberOnly;
    const Rule code = piece + ((accept("-") | accept("/")) + piece).plus();
    const Rule written = letter | d | accept("-") | accept("/");
    const Rule shape = compose(written.star() + letter + written.star(), written.star() + d + written.star());
    // Three pieces or more, each of capitals or of digits ("INV-2024-001", "1-800-FLOWERS"): the
    // letters as written, each number by its value, a comma after it ("INV two thousand twenty
    // four, one"), as a code is read with telephone numbers.
    const Rule value = words(remove(accept("0").star()) + nonzero_digit() + d.repeat(0, 17), number) |
                       words(remove(accept("0").star()) + accept("0"), spelled);
    const Rule capitals = byte_range('A', 'Z').plus();
    const Rule part = (capitals + cross("-", " ")) | (value + cross("-", ", "));
    const Rule grouped = part + part.plus() + (capitals | value);
    // A number per letter ("10/a" ten per A), where the letter is no unit of a rate: before the
    // same text read as a code of two pieces.
    Table capital;
    for (char c = 'a'; c <= 'z'; ++c) capital.push_back({std::string(1, c), " per " + std::string(1, static_cast<char>(c - 'a' + 'A')), 0.0F});
    for (char c = 'A'; c <= 'Z'; ++c) capital.push_back({std::string(1, c), " per " + std::string(1, c), 0.0F});
    const Rule perLetter = value + remove("/") + string_map(capital);
    return tag_token(tag("name", compose(shape, grouped))).weight(0.85F) |
           tag_token(tag("name", compose(shape, code))).weight(0.9F) | tag_token(tag("name", perLetter)).weight(0.87F);
}

/// "#" alone ("Press #.", "Ticket # 12345"): the sign's name.
Rule hash_sign() { return tag_token(tag("name", cross("#", "hash"))).weight(0.9F); }

/// A word of letters and signs, with a sign among them and no digit ("C#", "#hashtag", "AT&T",
/// "@at", "&"): each run of letters as written and each sign by its name, one space between,
/// as the rule classes say such a word. "=" is left to equations and "and/or" stays a word; a
/// word with digits is a code's.
Rule symbol_word() {
    Table names;
    for (const auto& [sign, name] : tn::en::kSymbolNames)
        if (sign != "=") names.push_back({std::string(sign), " " + std::string(name), 0.0F});
    const Rule letters = insert(" ") + (byte_range('a', 'z') | byte_range('A', 'Z')).plus();
    const Rule sign = string_map(names);
    const Rule pieces = (letters.ques() + sign + (letters.ques() + sign).star() + letters.ques()).optimize();
    const Rule andOr = any_case({{"and/or", "and/or", 0.0F}}, true);
    const Rule spoken = compose(difference(pieces.input(), andOr.input()), pieces);
    return tag_token(tag("name", compose(spoken, remove(" ") + byte_range(1, 255).star()))).weight(0.95F);
}

/// A word kept as written, as a token.
Rule word_token(const Rule& words) { return tag_token(tag("name", words)).weight(kWordCost); }

/// A word that counts what the number before it counts: a plural noun in small letters ("cats",
/// "dollars"; not "was", "this", "glass", "bus") or one of the nouns that count without "s".
Rule counted_noun() {
    const Rule lower = byte_range('a', 'z');
    const Rule plural = lower.plus() + chars("abcdefghjklmnopqrtvwxyz") + accept("s");
    return difference(plural, input_set(table("en/not_plural.tsv"))) | input_set(table("en/count_nouns.tsv"));
}

/// Numbers whose neighbour says how they are read: four digits after "in", "since", "the year"…
/// or before an era are a year; before a plural noun, or an adjective and a plural noun, a count
/// ("1234 cats", "1234 black cats"), even after "call" ("call 10000 customers"), and after
/// "than", "nearly", "page"…; after "dial" digits are said one by one, after "PIN", "code",
/// "order", "room"… (and "number" or "is") from three digits on, after "call", "phone"… a service
/// number or five digits and more, after a state a postal code of five; after "flight" in pairs,
/// before any word.
/// Each is two to four tokens with the white space between them; the marks before the first and
/// after the last are the unit's.
Rule numbers_in_context(const Rule& mark, const Rule& gap) {
    const Rule d = digit();
    const Rule before = words_of(table("en/year_context.tsv"));
    const Rule era = input_set(table("en/eras.tsv"));
    const Rule years = (word_token(before) + gap + year_token()) | (year_token() + gap + word_token(era)) |
                       (word_token(era) + gap + year_token());
    Table dial, code, call, flight;
    for (const Row& row : table("en/digit_context.tsv")) {
        Table& into = row.out == "dial" ? dial : row.out == "code" ? code : row.out == "flight" ? flight : call;
        into.push_back({row.in, row.in, 0.0F});
    }
    const Rule service = input_set(table("en/service_numbers.tsv"));
    // Cheaper than a cardinal, dearer than a telephone number's groups.
    const auto spelled = [&](const Rule& digits) { return spelled_token(digits).weight(kTelephoneCost + 0.05F); };
    const auto dialled = [&](const Rule& digits) { return dialled_token(digits).weight(kTelephoneCost + 0.05F); };
    Table kept, said;
    for (const Row& row : table("en/code_links.tsv")) (row.in == row.out ? kept : said).push_back(row);
    const Rule link = mark.star() + gap + word_token(words_of(kept) | any_case(said));
    // Up to two words between ("The account number is 123456789").
    const Rule codeWord = word_token(words_of(code)) + link.repeat(0, 2) + mark.star();
    Table states;
    for (const Row& row : table("en/us_states.tsv")) states.push_back({row.in, row.in, 0.0F});
    const Rule pairs = tag_token(tag_group("cardinal", tag("pairs", nonzero_digit() + d.repeat(0, 3))))
                           .weight(kTelephoneCost + 0.05F);
    // "Call 911 or 999": a service number joined to the one called is called too.
    const Rule orService = gap + word_token(words_of({{"or", "or", 0.0F}, {"and", "and", 0.0F}})) + gap + dialled(service);
    // "Order #12345": the sign said "number", the code digit by digit.
    const Rule hash = tag_token(tag("name", cross("#", "number")));
    const Rule digitsAfter = (word_token(words_of(dial)) + gap + dialled(d.repeat(2, 60))) |
                             (codeWord + gap + hash.ques() + spelled(d.repeat(3, 60))) |
                             (word_token(words_of(call)) + gap + dialled(service | d.repeat(5, 60)) + orService.star()) |
                             (word_token(string_map(states)) + gap + spelled(d.repeat(5, 5)));
    // A flight's number, and the numbers joined to it by "and" or "or" ("Flights 1234 and
    // 5678"), in pairs whatever word follows: "Flight 1234 leaves" is no count of leaves.
    const Rule joined = gap + word_token(words_of({{"and", "and", 0.0F}, {"or", "or", 0.0F}})) + gap + pairs;
    const Rule flights = word_token(words_of(flight)) + gap + pairs + joined.star();
    // A count before its noun, or after a word that makes it one ("more than 1500"): the
    // number and the word as two tokens.
    const Rule number = tag_token(tag_group("cardinal", tag("integer", integer()))).weight(kCardinalCost);
    // An adjective may stand between them ("1234 black cats"); it costs what it would as a unit
    // of its own, so a year a word before makes one stays a year ("In 1984 new rules came").
    const Rule adjective = (word_token(words_of(table("en/count_adjectives.tsv"))) + gap).weight(1.0F);
    const Rule count = (number + gap + adjective.ques() + word_token(counted_noun())) |
                       (word_token(words_of(table("en/count_context.tsv"))) + gap + number);
    // Read as two tokens they would cost a word and a cardinal, or a cardinal and a word; a
    // count before its noun costs a little less than a year and a word, and a little more than
    // a year a word before it makes one.
    return (mark.star() + (years | digitsAfter).optimize().read_first() + mark.star()).weight(2.0F) |
           (mark.star() + flights.optimize().read_first() + mark.star()).weight(1.8F) |
           (mark.star() + count.optimize().read_first() + mark.star()).weight(1.85F);
}

/// A street address: a house number, one to three words of the street's name and its type
/// ("221 Baker St.", "10 Downing Street", "350 5th Ave"): the number is read as house numbers
/// are, the type in full. With `dotted`, the address ends the text with a type's full stop,
/// which is also the text's.
Rule street_address(const Rule& mark, const Rule& gap, bool dotted) {
    const Rule d = digit();
    const Rule house = tag_token(tag_group("cardinal", tag("house", nonzero_digit() + d.repeat(0, 5))))
                           .weight(kCardinalCost - 0.2F);
    const Rule capital = byte_range('A', 'Z');
    const Rule letter = byte_range('a', 'z') | byte_range('A', 'Z');
    const Rule nameWord = word_token(capital + (letter | chars("'-")).star() + letter) | word_token(capital) | ordinal();
    Table types;
    for (const Row& row : table("en/street_types.tsv")) {
        const bool hasDot = !row.in.empty() && row.in.back() == '.';
        if (!dotted || hasDot) types.push_back(row);
    }
    const Rule type = tag_token(tag("name", string_map(types))).weight(kAbbreviationCost);
    // House number, name words and type as tokens of their own would cost about as much; a
    // numbered street without a house number ("on 5th St.") as an ordinal and a type.
    // Ending the text, a little cheaper still, so that its full stop is the type's too.
    const float endingText = dotted ? 0.01F : 0.0F;
    // A street named by a capitalised word without a house number ("on Main St."): only "St."
    // and "St", which after a name are the street, not a saint; a word that begins a sentence
    // or phrase is no street's name ("The St. Lawrence").
    Table streets;
    for (const Row& row : types)
        if (row.in == "St." || row.in == "St") streets.push_back(row);
    const Rule street = tag_token(tag("name", string_map(streets))).weight(kAbbreviationCost);
    const Rule named = difference(capital + byte_range('a', 'z').plus(), input_set(table("en/not_street_names.tsv")));
    const Rule body = (house + gap + (nameWord + gap).repeat(1, 3) + type).weight(3.0F - endingText) |
                      (ordinal() + gap + type).weight(2.0F - 0.01F - endingText) |
                      (word_token(named) + gap + street).weight(2.0F - 0.01F - endingText);
    const Rule units = mark.star() + body.optimize().read_first();
    if (dotted) return units + tag_token(tag("name", insert(".")));
    return units + mark.star();
}

}  // namespace

Rule classify() {
    const Rule white = chars(kWhiteSpace);
    const Rule punctuation = chars(kEdgePunctuation);
    const Rule inner = utf8_char(std::string(kWhiteSpace) + kEdgePunctuation);
    const Rule word = inner | (inner + utf8_char(kWhiteSpace).star() + inner);
    // A mark costs a little, so that a class that reads it (the parentheses of "(555) 123-4567",
    // the full stops of "Dr.") wins over the same text split.
    const Rule mark = tag_token(tag("name", punctuation)).weight(kMarkCost).read_first();

    // 911 standing alone is the emergency number, said digit by digit.
    const Rule emergency = spelled_token(accept("911")).weight(kCardinalCost - 0.1F);
    const Rule solid = (abbreviation() | emergency | roman() | money() | measure(Inches::without_spaced) | date() | time() | fraction() | address() | range() | telephone() |
                        local_telephone() | ordinal() | decimal() | cardinal() | running_year() | serial_code() |
                        hash_code() | hyphen_code() | hash_sign() | symbol_word() | tag_token(tag("name", word)).weight(kWordCost))
                           .optimize()
                           .read_first();
    // An amount with its sign after it, a no-break space, then a number ("20 €\u00A02 books"):
    // the sign is the amount's, as it is with a plain space between, and the number is read on
    // its own.
    const Rule signThenNumber = money(true) + remove(accept("\u00A0") | accept("\u202F")) +
                                compose(digit() + byte_range(1, 255).star(), solid);
    const Rule unit = ((mark.star() + (solid | signThenNumber) + mark.star()) | mark.plus()).weight(1.0F);
    // At the end of the text a token that reads a full stop at its end ("3 p.m.", "etc.") keeps
    // it as the text's own full stop too, as the rule classes do.
    const Rule dotted = compose(byte_range(1, 255).star() + accept("."), solid);
    const Rule last = (mark.star() + dotted + tag_token(tag("name", insert(".")))).weight(1.0F);
    const Rule gap = remove(white.plus());

    // "5 in" is inches before the text's end, a mark or a word that goes with a size ("6 in
    // tall"); before any other word or a number it is a number and the preposition ("5000 in
    // 2010", "1 in 10 people").
    const Rule inches = measure(Inches::only_spaced).optimize().read_first();
    const Rule inchesMarked = (mark.star() + inches + mark.plus()).weight(1.0F);
    const Rule inchesBare = (mark.star() + inches).weight(1.0F);
    const std::string asciiLettersAndDigits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const Rule anything = byte_range(1, 255).star();
    const Rule followerText = (utf8_char(asciiLettersAndDigits) + anything) |
                              (input_set(table("en/inch_followers.tsv")) + (utf8_char(asciiLettersAndDigits) + anything).ques());
    const Rule any_unit = unit | inchesMarked | numbers_in_context(mark, gap) | street_address(mark, gap, false);
    const Rule item = any_unit | (inchesBare + gap + compose(followerText, any_unit));
    const Rule lastAddress = street_address(mark, gap, true);
    // Four digits that are the whole text are a count ("1990" one thousand nine hundred and
    // ninety): only running text makes them a year.
    const Rule lone = tag_token(tag_group("cardinal", tag("integer", year_digits()))).weight(1.0F + kCardinalCost - 0.1F);
    return remove(white.star()) +
           (((item + gap).star() + (item.weight(0.001F) | inchesBare | last | lastAddress)) | lone).ques() +
           remove(white.star());
}

}  // namespace textnorm::grammars::en
