// Hindi number words (see Numbers.hpp).

#include "hi/Numbers.hpp"

#include <string>

namespace textnorm::grammars::hi {

namespace {

const Table& below_hundred() {
    static const Table rows = table("hi/numbers.tsv");
    return rows;
}

std::string spoken(int n) { return " " + below_hundred()[static_cast<std::size_t>(n)].out; }

/// 1 to 999: "एक सौ", "पाँच सौ पचास".
std::string below_thousand(int n) {
    std::string out;
    if (n >= 100) out += spoken(n / 100) + " " + word("hundred");
    if (n % 100 != 0) out += spoken(n % 100);
    return out;
}

std::string padded(int n, std::size_t width) {
    std::string digits = std::to_string(n);
    digits.insert(0, width - digits.size(), '0');
    return digits;
}

/// A group of `width` digits, leading zeros included, written by `words` (nothing for zero).
Rule lower_group(std::size_t width, const std::string& scale) {
    Table rows;
    const int limit = width == 3 ? 1000 : 100;
    for (int n = 0; n < limit; ++n) {
        const std::string words = width == 3 ? below_thousand(n) : spoken(n) + " " + word(scale);
        rows.push_back({padded(n, width), n == 0 ? std::string() : words, 0.0F});
    }
    return string_map(rows);
}

/// The leading group of one or two digits (no leading zero) with its scale word.
Rule leading_pair(const std::string& scale) {
    Table rows;
    for (int n = 1; n < 100; ++n) rows.push_back({std::to_string(n), spoken(n) + " " + word(scale), 0.0F});
    return string_map(rows);
}

}  // namespace

std::string word(const std::string& key) {
    static const Table rows = table("hi/words.tsv");
    for (const Row& row : rows)
        if (row.in == key) return row.out;
    return {};
}

const Rule& number_words() {
    static const Rule rule = [] {
        Table units;
        for (int n = 1; n < 1000; ++n) units.push_back({std::to_string(n), below_thousand(n), 0.0F});
        const Rule hundreds = lower_group(3, "");
        const Rule thousands = lower_group(2, "thousand");
        const Rule below_crore = (string_map(units) | (leading_pair("thousand") + hundreds) |
                                  (leading_pair("lakh") + thousands + hundreds))
                                     .optimize();
        const Rule crores = below_crore + insert(" " + word("crore")) + lower_group(2, "lakh") + thousands + hundreds;
        return (cross("0", spoken(0)) | below_crore | crores).optimize();
    }();
    return rule;
}

const Rule& digit_words() {
    static const Rule rule = [] {
        Table rows;
        for (int n = 0; n < 10; ++n) rows.push_back({std::to_string(n), spoken(n), 0.0F});
        return string_map(rows).plus();
    }();
    return rule;
}

}  // namespace textnorm::grammars::hi
