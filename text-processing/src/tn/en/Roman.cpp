// The roman-numeral class of spoken-form normalisation ("Chapter IV" → "Chapter four",
// "Henry VIII" → "Henry eighth").

#include <algorithm>
#include <array>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::string_view, 6> kDivisions = {"part",    "class",   "chapter",
                                                        "article", "section", "paragraph"};

int letter_value(char c) {
    switch (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) {
        case 'I': return 1;
        case 'V': return 5;
        case 'X': return 10;
        case 'L': return 50;
        case 'C': return 100;
        case 'D': return 500;
        case 'M': return 1000;
        default: return 0;
    }
}

/// The numeral's value read from the right: a letter below the largest met so far is subtracted.
std::optional<std::int64_t> numeral_value(std::string_view numeral) {
    std::int64_t total = 0;
    int largest = 0;
    for (auto c = numeral.rbegin(); c != numeral.rend(); ++c) {
        const int value = letter_value(*c);
        if (value == 0) return std::nullopt;
        if (value < largest) {
            total -= value;
        } else {
            total += value;
            largest = value;
        }
    }
    return total;
}

bool capitalised_name(std::string_view word) {
    if (word.size() < 2 || word.front() < 'A' || word.front() > 'Z') return false;
    return std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

namespace roman {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    const std::size_t space = t.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view word = t.substr(0, space);
    const std::string_view numeral = trim(t.substr(space + 1));
    if (numeral.empty()) return std::nullopt;
    const auto total = numeral_value(numeral);
    if (!total) return std::nullopt;
    const std::string lowered = ascii_lower(word);
    // A war is counted, not ranked like a king: "World War II" is said "World War two".
    if (std::find(kDivisions.begin(), kDivisions.end(), lowered) != kDivisions.end() || lowered == "war")
        return std::string(word) + " " + number_to_words(*total);
    if (numeral.size() > 1 && capitalised_name(word)) return std::string(word) + " " + number_to_ordinal_words(*total);
    return std::nullopt;
}

}  // namespace roman
}  // namespace textnorm::tn::en
