// Spoken decimals ("three point one four" gives "3.14") and scaled numbers ("one point five
// million" gives "1.5 million").

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::decimal {

std::optional<std::string> parse_point_decimal(std::string_view text) {
    std::string_view rest = text;
    const bool negative = words::takeSign(rest);
    std::string integer;
    std::string_view after;
    if (rest.starts_with("point ")) {
        after = rest.substr(6);
    } else {
        const auto at = rest.find(" point ");
        if (at == std::string_view::npos) return std::nullopt;
        const std::string_view before = rest.substr(0, at);
        after = rest.substr(at + 7);
        if (!before.empty()) {
            const auto value = words::decimal64(cardinal::words_to_number(before));
            if (!value) return std::nullopt;
            integer = *value;
        }
    }
    std::string fraction;
    for (const std::string_view word : words::split(after)) {
        if (const auto digit = words::digitOf(word)) {
            fraction += *digit;
        } else if (const auto value = cardinal::words_to_number(word)) {
            fraction += words::decimal(*value);
        } else {
            return std::nullopt;
        }
    }
    if (fraction.empty()) return std::nullopt;
    return (negative ? "-" : "") + integer + "." + fraction;
}

std::optional<std::string> parse(std::string_view text) {
    const std::string_view trimmed = words::trim(text);
    const std::string lower = words::lower(trimmed);
    for (const std::string_view suffix : {"trillion", "billion", "million", "thousand"}) {
        if (!std::string_view(lower).ends_with(suffix)) continue;
        const std::string_view number = words::trim(std::string_view(lower).substr(0, lower.size() - suffix.size()));
        const std::string_view scale = words::inputTail(trimmed, lower.size(), suffix.size());
        if (number.find(" point ") != std::string_view::npos) {
            if (const auto point = parse_point_decimal(number)) return *point + " " + std::string(scale);
        } else if (suffix == "thousand") {
            // A whole number of thousands is a number like any other: "ten thousand" is 10000.
            break;
        } else if (const auto value = words::decimal64(cardinal::words_to_number(number))) {
            return *value + " " + std::string(scale);
        }
        break;
    }
    return parse_point_decimal(lower);
}

}  // namespace textnorm::itn::en::decimal
