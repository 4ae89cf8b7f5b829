// English number words over ASCII digits, from the tables digits.tsv, teens.tsv, tens.tsv and
// scales.tsv.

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

}  // namespace

Rule digit_word() { return string_map(spaced(table("en/digits.tsv"))); }

Rule spelled_digits() { return digit_word().plus(); }

Rule below_hundred() { return nonzero_digit_word() | tens_and_units(); }

Rule two_digit_words() { return remove("00") | two_nonzero_digits(); }

Rule number_words(bool with_and) {
    // The scale words by the number of three-digit groups they stand before.
    std::vector<std::string> scales(7);
    for (const Row& row : table("en/scales.tsv")) scales.at(static_cast<std::size_t>(std::stoi(row.in))) = row.out;
    std::vector<Rule> lengths{cross("0", " zero"), leading_group(with_and)};
    for (std::size_t groups = 1; groups < scales.size(); ++groups) {
        // The leading group and its scale word, each lower group with its own unless it is
        // "000", and the last group, where "and" may come.
        Rule number = leading_group(false) + insert(" " + scales[groups]);
        for (std::size_t lower = groups - 1; lower >= 1; --lower)
            number = number + (remove("000") | (nonzero_three_digits(false) + insert(" " + scales[lower])));
        number = number + (remove("000") | nonzero_three_digits(with_and));
        lengths.push_back(number);
    }
    return any_of(lengths);
}

}  // namespace textnorm::grammars::en
