// Small numbers in any digit script (see SmallNumbers.hpp).

#include "digits/SmallNumbers.hpp"

#include <string>

namespace textnorm::grammars::digits {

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

}  // namespace textnorm::grammars::digits
