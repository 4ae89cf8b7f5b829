// Ordinal words and the ordinal class of spoken-form normalisation ("21st" → "twenty first").

#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "tn/en/Classes.hpp"
#include "tn/en/Reading.hpp"
#include "tn/en/NumberWords.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 32> kOrdinalWords = {{
    {"one", "first"},         {"two", "second"},        {"three", "third"},
    {"four", "fourth"},       {"five", "fifth"},        {"six", "sixth"},
    {"seven", "seventh"},     {"eight", "eighth"},      {"nine", "ninth"},
    {"ten", "tenth"},         {"eleven", "eleventh"},   {"twelve", "twelfth"},
    {"thirteen", "thirteenth"}, {"fourteen", "fourteenth"}, {"fifteen", "fifteenth"},
    {"sixteen", "sixteenth"}, {"seventeen", "seventeenth"}, {"eighteen", "eighteenth"},
    {"nineteen", "nineteenth"}, {"twenty", "twentieth"}, {"thirty", "thirtieth"},
    {"forty", "fortieth"},    {"fifty", "fiftieth"},    {"sixty", "sixtieth"},
    {"seventy", "seventieth"}, {"eighty", "eightieth"}, {"ninety", "ninetieth"},
    {"hundred", "hundredth"}, {"thousand", "thousandth"}, {"million", "millionth"},
    {"billion", "billionth"}, {"trillion", "trillionth"},
}};

std::string_view expected_suffix(std::int64_t n) {
    const std::int64_t last_two = n % 100;
    if (last_two >= 11 && last_two <= 13) return "th";
    switch (n % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

}  // namespace

std::string cardinal_to_ordinal(std::string_view words) {
    const std::vector<std::string_view> parts = split_words(words);
    if (parts.empty()) return std::string(words);
    for (const auto& [cardinal, ordinal] : kOrdinalWords) {
        if (parts.back() != cardinal) continue;
        std::string out;
        for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
            out += parts[k];
            out += ' ';
        }
        out += ordinal;
        return out;
    }
    return std::string(words) + "th";
}

std::string number_to_ordinal_words(std::int64_t n) { return cardinal_to_ordinal(number_to_words(n)); }

namespace ordinal {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.size() < 2) return std::nullopt;
    const std::string_view suffix = trimmed.substr(trimmed.size() - 2);
    if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") return std::nullopt;
    std::string digits;
    for (const char c : trimmed.substr(0, trimmed.size() - 2)) {
        if (c == ',') continue;
        if (c < '0' || c > '9') return std::nullopt;
        digits += c;
    }
    if (digits.empty()) return std::nullopt;
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (suffix == expected_suffix(n)) return number_to_ordinal_words(n);
    std::string words = n < 100 ? number_to_words(n) : spell_digits(digits);
    words += ' ';
    words += suffix;
    return words;
}

}  // namespace ordinal
}  // namespace textnorm::tn::en
