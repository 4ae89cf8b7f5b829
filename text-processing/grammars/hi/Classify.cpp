// The Hindi classify grammar: rewrites a whole text as tagged tokens. Every run of text between
// white space is one unit: ASCII punctuation marks at its edges become tokens of their own, and
// the rest is one class token or, when no class reads it, a word kept as written ("name"). A
// danda (। or ॥) stays with its word; right after a class it is a token of its own, written
// after a word joiner (U+2060) that the post-processing grammar takes out with the space the
// driver puts before the token. Numbers are read in ASCII or Devanagari digits, grouped the Indian way
// ("1,00,000") or the Western way ("100,000"). Classes may span white space ("5 मार्च 2024").

#include "Languages.hpp"
#include "digits/SmallNumbers.hpp"

#include <string>

namespace textnorm::grammars::hi {

namespace {

const char* const kWhiteSpace = " \t\n\v\f\r";
const char* const kEdgePunctuation = "!\"'(),.:;?[]{}";

constexpr float kClassCost = 0.5F;
constexpr float kWordCost = 1.0F;

// The Devanagari digits ०–९.
const char* const kDevanagariDigits[] = {"\u0966", "\u0967", "\u0968", "\u0969", "\u096A",
                                         "\u096B", "\u096C", "\u096D", "\u096E", "\u096F"};

/// One ASCII or Devanagari digit from `first`, written as the ASCII digit.
Rule digit_from(int first) { return digits::script_digit(kDevanagariDigits, first); }

Rule d() { return digit_from(0); }
Rule nonzero() { return digit_from(1); }

Rule space() { return remove(chars(" \u00A0").plus()); }
Rule optional_space() { return space().ques(); }

Rule negative() { return tag("negative", remove(chars("-\u2212")) + insert("-")); }

/// A whole number: plain digits (at most fourteen, no leading zero), "0", or grouped with
/// commas the Indian way (pairs after the thousands: "2,50,00,000") or the Western way.
const Rule& integer() {
    static const Rule rule = [] {
        const Rule comma = remove(",");
        const Rule plain = accept("0") | cross("\u0966", "0") | (nonzero() + d().repeat(0, 13));
        const Rule indian = nonzero() + d().ques() + (comma + d().repeat(2, 2)).repeat(0, 5) + comma + d().repeat(3, 3);
        const Rule western = nonzero() + d().repeat(0, 2) + (comma + d().repeat(3, 3)).repeat(1, 4);
        return (plain | indian | western).optimize();
    }();
    return rule;
}

Rule small_number(int first, int last) { return digits::small_number(d(), first, last); }

Rule two_digits_below_sixty() { return digits::two_digits(d(), 59); }

Rule cardinal() {
    const Rule spelled = tag("digits", ((accept("0") | cross("\u0966", "0")) + d().plus()) | (nonzero() + d().repeat(14, 40)));
    return tag_token(tag_group("cardinal", (negative().ques() + tag("integer", integer())) | spelled)).weight(kClassCost);
}

Rule decimal_body() {
    return negative().ques() + tag("integer_part", integer()) + remove(".") + tag("fractional_part", d().repeat(1, 15));
}

Rule decimal() { return tag_token(tag_group("decimal", decimal_body())).weight(kClassCost); }

Rule fraction() {
    const Rule part = nonzero() + d().repeat(0, 3);
    return tag_token(tag_group("fraction", tag("numerator", part) + remove("/") + tag("denominator", part))).weight(kClassCost);
}

Rule measure() {
    const Rule number = tag_group("cardinal", negative().ques() + tag("integer", integer())) | tag_group("decimal", decimal_body());
    return tag_token(tag_group("measure", number + optional_space() + tag("units", input_set(table("hi/units.tsv")))))
        .weight(kClassCost);
}

/// "₹500", "₹ 1,250.50", "Rs. 20": the amount, the currency and, after the point, the minor
/// units as two digits ("₹2.5" has 50 paise).
Rule money() {
    Rule forms;
    const Rule minor = (d() + d()) | (d() + insert("0"));
    for (const Row& row : table("hi/currencies.tsv")) {
        if (row.in.find(".minor") != std::string::npos) continue;
        const Rule cents = remove(".") + tag("fractional_part", minor) + tag("minor", insert(row.in));
        const Rule none = remove(".") + remove(chars("0\u0966").repeat(1, 2));
        forms = forms | (remove(row.in) + optional_space() + tag("integer_part", integer()) + tag("currency", insert(row.in)) +
                         (cents | none).ques());
    }
    return tag_token(tag_group("money", forms + tag_order())).weight(kClassCost - 0.1F);
}

/// "₹10 करोड़", "₹2.5 लाख", "Rs. 5 lakh": an amount counted in lakhs or crores, said with the
/// currency after the scale ("दस करोड़ रुपये").
Rule scaled_money() {
    Table scales;
    for (const Row& row : table("hi/scales.tsv")) scales.push_back({row.in, row.out, 0.0F});
    Rule forms;
    for (const Row& row : table("hi/currencies.tsv")) {
        if (row.in.find(".minor") != std::string::npos) continue;
        forms = forms | (remove(row.in) + optional_space() + tag("integer_part", integer()) +
                         (remove(".") + tag("fractional_part", d().repeat(1, 3))).ques() + optional_space() +
                         tag("quantity", string_map(scales)) + tag("currency", insert(row.in)));
    }
    return tag_token(tag_group("money", forms + tag_order())).weight(kClassCost - 0.15F);
}

/// "1ला" पहला, "2री" दूसरी, "21वीं" इक्कीसवीं, "5वें" पाँचवें: the number and the ending as
/// written, which says the gender (masculine, feminine) or the oblique case.
Rule ordinal() {
    const auto ending = [](std::initializer_list<const char*> masculine, std::initializer_list<const char*> feminine,
                           std::initializer_list<const char*> oblique) {
        Rule out;
        for (const char* e : masculine) out = out | cross(e, "m");
        for (const char* e : feminine) out = out | cross(e, "f");
        for (const char* e : oblique) out = out | cross(e, "o");
        return tag("gender", out);
    };
    const auto number = [](const Rule& digits) { return tag("integer", digits); };
    const Rule one = number(cross("\u0967", "1") | accept("1")) + ending({"ला"}, {"ली"}, {"ले"});
    const Rule two_three = number(chars("23") | cross("\u0968", "2") | cross("\u0969", "3")) + ending({"रा"}, {"री"}, {"रे"});
    const Rule four = number(accept("4") | cross("\u096A", "4")) + ending({"था"}, {"थी"}, {"थे"});
    const Rule six = number(accept("6") | cross("\u096C", "6")) + ending({"ठा"}, {"ठी"}, {"ठे"});
    const Rule other = number(nonzero() + d().repeat(0, 8)) + ending({"वाँ", "वां", "वा"}, {"वीं", "वी"}, {"वें", "वे"});
    return tag_token(tag_group("ordinal", one | two_three | four | six | other)).weight(kClassCost);
}

Rule year() { return tag("year", compose(d().repeat(4, 4), byte_range('1', '2') + digit().repeat(3, 3))); }

/// "05/03/2024", "5-3-2024", "5.3.2024" (day first); "5 मार्च 2024", "मार्च 2024".
Rule date() {
    const Rule day = tag("day", small_number(1, 31));
    const Rule month = tag("month", small_number(1, 12));
    Rule numeric;
    for (const char* separator : {"/", "-", "."}) numeric = numeric | (day + remove(separator) + month + remove(separator) + year());
    // "2024-03-05": year first; its fields in the order read, which the verbalizer puts right.
    const Rule two = d() + d();
    const Rule iso = year() + remove("-") + tag("month", compose(two, small_number(1, 12))) + remove("-") +
                     tag("day", compose(two, small_number(1, 31)));
    Table names;
    for (const Row& row : table("hi/months.tsv")) names.push_back({row.out, row.out, 0.0F});
    const Rule named = tag("month", string_map(names));
    const Rule with_day = day + space() + named + space() + year();
    const Rule without_day = named + space() + year();
    return tag_token(tag_group("date", ((numeric | with_day | without_day) + tag_order()) | iso)).weight(kClassCost - 0.1F);
}

/// "3:30", "14:05", "3:30:15".
Rule time() {
    // "10:30 बजे": the reading says बजे or बजकर itself, so the written बजे after it is not said again.
    const Rule baje = remove(accept(" ").ques() + accept("\u092C\u091C\u0947"));
    const Rule body = tag("hours", small_number(0, 23)) + remove(":") + tag("minutes", two_digits_below_sixty()) +
                      (remove(":") + tag("seconds", two_digits_below_sixty())).ques() + baje.ques();
    return tag_token(tag_group("time", body + tag_order())).weight(kClassCost);
}

/// "+91 98765 43210", "+91-9876543210", "98765 43210", "9876543210", "011-23456789", "022 2345
/// 6789", "+91-11-2345-6789": kept as digits (and the plus) to be said one by one, the groups as
/// written split by "-" (said with a pause between them).
Rule telephone() {
    const Rule gap = cross(chars(" -"), accept("-"));
    const Rule mobile = digit_from(6) + d().repeat(4, 4) + gap.ques() + d().repeat(5, 5);
    const Rule country = accept("+") + nonzero() + d().ques() + gap.ques();
    const Rule zero = accept("0") | cross("\u0966", "0");
    // A landline: the area code (with its 0 at home, without it after the country code), then
    // the number in one to three groups.
    const Rule area = nonzero() + d().repeat(1, 3);
    const Rule local = (d().repeat(6, 8)) | (d().repeat(3, 4) + gap + d().repeat(4, 4));
    const Rule landline = zero + area + gap + local;
    const Rule abroad = accept("+") + nonzero() + d().ques() + gap + area + gap + local;
    // Toll-free and helpline numbers: "1800 180 1551", "1800-11-4000", "1800 123 456 789".
    const Rule tollFree = accept("1") + (accept("800") | accept("860")) + (gap + d().repeat(2, 4)).repeat(2, 3);
    const Rule number = (country.ques() + mobile) | landline | abroad | tollFree;
    return tag_token(tag_group("telephone", tag("number_part", number))).weight(kClassCost - 0.2F);
}

}  // namespace

Rule classify() {
    const Rule classes = cardinal() | decimal() | fraction() | measure() | money() | scaled_money() | ordinal() | date() | time() |
                         telephone();
    const Rule white = chars(kWhiteSpace);
    const Rule punctuation = chars(kEdgePunctuation);
    const Rule inner = utf8_char(std::string(kWhiteSpace) + kEdgePunctuation);
    const Rule word = inner | (inner + utf8_char(kWhiteSpace).star() + inner);
    const Rule mark = tag_token(tag("name", punctuation)).read_first();
    const Rule danda = tag_token(tag("name", insert("\u2060") + chars("\u0964\u0965"))).read_first();
    const Rule solid = ((classes + danda.ques()) | tag_token(tag("name", word)).weight(kWordCost)).read_first();
    const Rule unit = ((mark.star() + solid + mark.star()) | mark.plus()).weight(1.0F);
    const Rule between = remove(white.plus());
    return remove(white.star()) + (unit + (between + unit).star()).ques() + remove(white.star());
}

}  // namespace textnorm::grammars::hi
