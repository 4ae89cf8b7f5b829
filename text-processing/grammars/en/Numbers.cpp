// English number words over ASCII digits, from the tables digits.tsv, teens.tsv, tens.tsv,
// scales.tsv and ordinal_words.tsv.

#include "en/Numbers.hpp"

#include <string>

namespace textnorm::grammars::en {

namespace {

/// The table's rows with each output after one space.
Table spaced(const Table& rows) {
    Table out;
    for (const Row& row : rows) out.push_back({row.in, " " + row.out, row.weight});
    return out;
}

Rule nonzero_digit_word() {
    Table rows;
    for (const Row& row : table("en/digits.tsv"))
        if (row.in != "0") rows.push_back({row.in, " " + row.out, row.weight});
    return string_map(rows);
}

/// "10" to "99" as a number.
Rule tens_and_units() {
    const Rule teens = string_map(spaced(table("en/teens.tsv")));
    const Rule tens = string_map(spaced(table("en/tens.tsv")));
    return teens | (tens + remove("0")) | (tens + nonzero_digit_word());
}

/// "01" to "99".
Rule two_nonzero_digits() { return (remove("0") + nonzero_digit_word()) | tens_and_units(); }

/// "100" to "999"; with `and`, " and" between the hundred and a nonzero rest.
Rule hundreds(bool with_and) {
    const Rule rest = two_nonzero_digits();
    return nonzero_digit_word() + insert(" hundred") + (remove("00") | (with_and ? insert(" and") + rest : rest));
}

/// Exactly three digits "001" to "999".
Rule nonzero_three_digits(bool with_and) { return hundreds(with_and) | (remove("0") + two_nonzero_digits()); }

/// One to three digits without a leading zero.
Rule leading_group(bool with_and) { return nonzero_digit_word() | tens_and_units() | hundreds(with_and); }

/// The last three digits after a higher group: "000" says nothing.
Rule last_group(Reading reading) {
    switch (reading) {
        case Reading::plain:
            return remove("000") | nonzero_three_digits(false);
        case Reading::with_and:
            return remove("000") | nonzero_three_digits(true);
        case Reading::amount:
            return remove("000") | hundreds(true) | (remove("0") + insert(" and") + two_nonzero_digits());
    }
    return Rule();
}

}  // namespace

Rule digit_word() { return string_map(spaced(table("en/digits.tsv"))); }

Rule spelled_digits() { return digit_word().plus(); }

Rule below_hundred() { return nonzero_digit_word() | tens_and_units(); }

Rule two_digit_words() { return remove("00") | two_nonzero_digits(); }

Rule number_words(Reading reading) {
    // The scale words by the number of three-digit groups they stand before.
    std::vector<std::string> scales(7);
    for (const Row& row : table("en/scales.tsv")) scales.at(static_cast<std::size_t>(std::stoi(row.in))) = row.out;
    std::vector<Rule> lengths{cross("0", " zero"), leading_group(reading != Reading::plain)};
    for (std::size_t groups = 1; groups < scales.size(); ++groups) {
        // The leading group and its scale word, each lower group with its own unless it is
        // "000", and the last group.
        Rule number = leading_group(false) + insert(" " + scales[groups]);
        for (std::size_t lower = groups - 1; lower >= 1; --lower)
            number = number + (remove("000") | (nonzero_three_digits(false) + insert(" " + scales[lower])));
        lengths.push_back(number + last_group(reading));
    }
    return any_of(lengths).optimize();
}

Rule last_word(const Rule& words, const Table& rows) {
    Table spacedRows;
    for (const Row& row : rows) spacedRows.push_back({" " + row.in, " " + row.out, row.weight});
    // Everything up to the last space copied, then the last word looked up.
    const Rule rewrite = byte_range(1, 255).star() + string_map(spacedRows);
    return compose(words, rewrite).optimize();
}

Rule ordinal_words() { return last_word(number_words(Reading::plain), table("en/ordinal_words.tsv")); }

Rule year_words() {
    const Rule d = digit();
    const Rule nz = byte_range('1', '9');
    const Rule rest = (remove("0") + insert(" oh") + nonzero_digit_word()) | tens_and_units();  // "01" … "99"
    // Not on a hundred: the century, then the rest ("nineteen oh five"), except 2001 to 2009,
    // "two thousand five".
    const Rule notTwenty = compose((chars("13456789") + d) | (accept("2") + nz), tens_and_units());
    const Rule twentyCentury = (cross("20", " twenty") + tens_and_units()) |
                               (remove("200") + insert(" two thousand") + nonzero_digit_word());
    // On a hundred: "nineteen hundred"; on a thousand: "two thousand".
    const Rule hundred = compose(nz + nz, tens_and_units()) + remove("00") + insert(" hundred");
    const Rule thousand = nonzero_digit_word() + remove("000") + insert(" thousand");
    return ((notTwenty + rest) | twentyCentury | hundred | thousand).optimize();
}

}  // namespace textnorm::grammars::en
