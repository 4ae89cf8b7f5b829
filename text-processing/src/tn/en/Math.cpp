// The math class of spoken-form normalisation ("2+2=4" → "two plus two equals four").

#include <algorithm>
#include <array>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::pair<char, std::string_view>, 5> kOperators = {
    {{'=', "equals"}, {'+', "plus"}, {'-', "minus"}, {'*', "times"}, {'/', "divided by"}}};


}  // namespace

namespace math {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.find('=') == std::string_view::npos) return std::nullopt;
    std::string spaced;
    for (const char c : t) {
        const bool is_operator =
            std::any_of(kOperators.begin(), kOperators.end(), [c](const auto& op) { return op.first == c; });
        if (is_operator) {
            spaced += ' ';
            spaced += c;
            spaced += ' ';
        } else {
            spaced += c;
        }
    }
    std::string out;
    for (const std::string_view token : split_words(spaced)) {
        std::string word;
        if (token.size() == 1) {
            for (const auto& [written, spoken] : kOperators)
                if (token.front() == written) word = spoken;
        }
        if (!word.empty()) {
        } else if (all_ascii_digits(token)) {
            const auto value = parse_i64(token);
            if (!value) return std::nullopt;
            word = number_to_words(*value);
        } else if (std::all_of(token.begin(), token.end(), ascii_letter)) {
            word = token;
        } else {
            return std::nullopt;
        }
        if (!out.empty()) out += ' ';
        out += word;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace math
}  // namespace textnorm::tn::en
