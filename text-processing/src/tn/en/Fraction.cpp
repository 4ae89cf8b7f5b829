// The fraction class of spoken-form normalisation ("2 3/4" → "two and three quarters").

#include <array>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

struct Denominator {
    std::int64_t value;
    std::string_view one;
    std::string_view many;
};

constexpr std::array<Denominator, 3> kDenominators = {
    {{2, "half", "halves"}, {3, "third", "thirds"}, {4, "quarter", "quarters"}}};

/// The denominator without an ordinal ending of any letter case ("4th" → "4").
std::string_view without_ordinal_ending(std::string_view text) {
    if (text.size() <= 2 || !all_ascii_digits(text.substr(0, text.size() - 2))) return text;
    const std::string ending = ascii_lower(text.substr(text.size() - 2));
    if (ending == "st" || ending == "nd" || ending == "rd" || ending == "th") return text.substr(0, text.size() - 2);
    return text;
}

std::optional<std::string> parse_simple(std::string_view text, bool mixed) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto numerator = parse_i64(trim(text.substr(0, slash)));
    const auto denominator =
        parse_i64(without_ordinal_ending(trim(text.substr(slash + 1))));
    if (!numerator || !denominator) return std::nullopt;
    const std::string words = number_to_words(*numerator);
    if (*denominator == 1) return words + " over one";
    if (*numerator == 1 && mixed && *denominator == 2) return std::string("a half");
    for (const Denominator& fixed : kDenominators) {
        if (fixed.value == *denominator) return words + " " + std::string(*numerator == 1 ? fixed.one : fixed.many);
    }
    std::string ordinal = number_to_ordinal_words(*denominator);
    if (*numerator != 1) ordinal += 's';
    return words + " " + ordinal;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

namespace fraction {

std::optional<std::string> parse(std::string_view text) {
    std::string t(trim(text));
    if (t.find('/') == std::string::npos) return std::nullopt;
    replace_all(t, " /", "/");
    replace_all(t, "/ ", "/");
    const std::size_t space = t.find(' ');
    if (space == std::string::npos) return parse_simple(t, false);
    const std::string_view view = t;
    const auto whole = parse_i64(trim(view.substr(0, space)));
    if (!whole) return std::nullopt;
    const auto part = parse_simple(trim(view.substr(space + 1)), true);
    if (!part) return std::nullopt;
    return number_to_words(*whole) + " and " + *part;
}

}  // namespace fraction
}  // namespace textnorm::tn::en
