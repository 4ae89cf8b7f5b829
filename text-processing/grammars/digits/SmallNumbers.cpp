// Small numbers in any digit script (see SmallNumbers.hpp).

#include "digits/SmallNumbers.hpp"

#include <string>
#include <vector>

namespace textnorm::grammars::digits {

namespace {

/// The written digits from `first` to `last` of `digit`'s script, as an acceptor.
Rule digits_between(const Rule& digit, int first, int last) {
    Rule rule;
    for (int n = first; n <= last; ++n) rule = rule | compose(digit, accept(std::to_string(n))).input();
    return rule;
}

/// The number's ASCII digits as `digit`'s script writes them.
Rule written(const Rule& digit, const std::string& number) {
    Rule rule = accept("");
    for (const char c : number) rule = rule + digits_between(digit, c - '0', c - '0');
    return rule;
}

}  // namespace

Rule script_digit(const char* const (&glyphs)[10], int first) {
    Rule rule;
    for (int n = first; n <= 9; ++n) rule = rule | accept(std::to_string(n)) | cross(glyphs[n], std::to_string(n));
    return rule;
}

Rule small_number(const Rule& digit, int first, int last) {
    Table rows;
    for (int n = first; n <= last; ++n) {
        rows.push_back({std::to_string(n), std::to_string(n), 0.0F});
        if (n < 10) rows.push_back({"0" + std::to_string(n), std::to_string(n), 0.0F});
    }
    return compose(digit.repeat(1, 2), string_map(rows));
}

Rule two_digits(const Rule& digit, int last) {
    Table rows;
    for (int n = 0; n <= last; ++n) rows.push_back({(n < 10 ? "0" : "") + std::to_string(n), std::to_string(n), 0.0F});
    return compose(digit.repeat(2, 2), string_map(rows));
}

Rule without_falling_pair(const Rule& digit, const Rule& dashes) {
    const Rule any_digit = digit.input();
    std::vector<Rule> pairs;
    for (int first = 0; first <= 999; ++first) {
        const std::string number = std::to_string(first);
        const int length = static_cast<int>(number.size());
        // No greater than `first`: fewer digits, or as many and equal, or smaller at the first
        // digit that differs.
        Rule no_greater = written(digit, number);
        if (length > 1) no_greater = no_greater | digits_between(digit, 0, 9);
        for (int shorter = 2; shorter < length; ++shorter)
            no_greater = no_greater | (digits_between(digit, 1, 9) + any_digit.repeat(shorter - 1, shorter - 1));
        for (int i = 0; i < length; ++i) {
            const int lowest = (i == 0 && length > 1) ? 1 : 0;
            const int at = number[static_cast<std::size_t>(i)] - '0';
            if (at > lowest)
                no_greater = no_greater | (written(digit, number.substr(0, static_cast<std::size_t>(i))) +
                                           digits_between(digit, lowest, at - 1) + any_digit.repeat(length - i - 1, length - i - 1));
        }
        pairs.push_back(written(digit, number) + dashes.input() + no_greater);
    }
    const Rule any = byte_range(1, 255).star();
    const Rule no_digit_next = difference(any, any_digit + any);
    return difference(any, any_of(pairs).optimize() + no_digit_next);
}

}  // namespace textnorm::grammars::digits
