// The decimal class of spoken-form normalisation ("1.5 million" → "one point five million").

#include <array>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::string_view, 6> kScaleWords = {"billion",     "million",     "trillion",
                                                          "quadrillion", "quintillion", "thousand"};
constexpr std::string_view kScaleLetters = "KMBGT";

// The number text is the start of an already trimmed text, so trimming both its ends only
// removes the white space before the scale.
}  // namespace

namespace decimal {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;

    std::string_view number = t;
    std::string_view scale;
    for (const std::string_view word : kScaleWords) {
        if (!ends_with(t, word)) continue;
        const std::string_view rest = trim(t.substr(0, t.size() - word.size()));
        if (rest.empty()) continue;
        number = rest;
        scale = word;
        break;
    }
    if (scale.empty() && t.size() > 1 && kScaleLetters.find(t.back()) != std::string_view::npos &&
        t[t.size() - 2] == ' ') {
        const std::string_view rest = trim(t.substr(0, t.size() - 1));
        if (!rest.empty()) {
            number = rest;
            scale = t.substr(t.size() - 1);
        }
    }

    std::string spoken;
    const std::size_t point = number.find('.');
    if (point == std::string_view::npos) {
        if (scale.empty()) return std::nullopt;
        const bool negative = number.front() == '-';
        const std::string_view digits = negative ? number.substr(1) : number;
        const auto value = all_ascii_digits(digits) ? parse_i64(digits) : std::nullopt;
        if (!value) return std::nullopt;
        spoken = (negative ? "minus " : "") + number_to_words(*value);
    } else {
        std::string_view integer = number.substr(0, point);
        const std::string_view fraction = number.substr(point + 1);
        const bool negative = !integer.empty() && integer.front() == '-';
        if (negative) integer.remove_prefix(1);
        if ((!integer.empty() && !all_ascii_digits(integer)) || !all_ascii_digits(fraction)) return std::nullopt;
        spoken = negative ? "minus " : "";
        if (!integer.empty()) {
            const auto value = parse_i64(integer);
            if (!value) return std::nullopt;
            spoken += number_to_words(*value) + " ";
        }
        spoken += "point " + spell_digits(fraction);
    }
    if (!scale.empty()) {
        spoken += ' ';
        spoken += scale;
    }
    return spoken;
}

}  // namespace decimal
}  // namespace textnorm::tn::en
