// The range class of spoken-form normalisation ("5-10 km" → "five to ten kilometers").

#include <array>

#include "tn/en/Classes.hpp"
#include "tn/en/DateWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::string_view, 5> kCurrencyMarks = {"$", "\u00A3", "\u00A5", "\u20A9", "\u20AC"};

struct Sides {
    std::string_view left;
    std::string_view right;
};

/// The trimmed texts around the first `joiner`, when both are non-empty.
std::optional<Sides> around(std::string_view text, std::string_view joiner) {
    const std::size_t at = text.find(joiner);
    if (at == std::string_view::npos) return std::nullopt;
    const Sides sides{trim(text.substr(0, at)), trim(text.substr(at + joiner.size()))};
    if (sides.left.empty() || sides.right.empty()) return std::nullopt;
    return sides;
}

using Reader = std::optional<std::string> (*)(std::string_view);

/// Both sides read by `reader`, joined by `joiner`.
std::optional<std::string> both(const Sides& sides, Reader reader, std::string_view joiner) {
    const auto left = reader(sides.left);
    if (!left) return std::nullopt;
    const auto right = reader(sides.right);
    if (!right) return std::nullopt;
    return *left + std::string(joiner) + *right;
}

bool begins_with_currency(std::string_view text) {
    for (const std::string_view mark : kCurrencyMarks)
        if (text.starts_with(mark)) return true;
    return false;
}

bool is_decade(std::string_view text) {
    if (!ends_with(text, "s")) return false;
    text.remove_suffix(1);
    if (text.starts_with('\'')) text.remove_prefix(1);
    return all_ascii_digits(text);
}

std::optional<std::string> hyphen_range(const Sides& sides) {
    if (begins_with_currency(sides.left) && begins_with_currency(sides.right)) return both(sides, money::parse, " to ");
    if (auto times = both(sides, time::parse, " to ")) return times;
    if (const auto measure = measure::parse(sides.right)) {
        const auto left = cardinal::parse(sides.left);
        if (!left) return std::nullopt;
        return *left + " to " + *measure;
    }
    if (is_decade(sides.left) && is_decade(sides.right)) return both(sides, date::parse, " to ");
    if (sides.left.size() == 4 && all_ascii_digits(sides.left) && all_ascii_digits(sides.right)) {
        const std::string left = verbalize_year(*digits_to_u32(sides.left));
        const auto right = sides.right.size() == 4 ? std::optional<std::string>(verbalize_year(*digits_to_u32(sides.right)))
                                                   : cardinal::parse(sides.right);
        if (!right) return std::nullopt;
        return left + " to " + *right;
    }
    // Two short numbers are a score or a range ("52-48" is "fifty two to forty eight"); longer
    // ones, such as the parts of a telephone number, keep the plain joiner.
    if (sides.left.size() <= 3 && sides.right.size() <= 3 && all_ascii_digits(sides.left) &&
        all_ascii_digits(sides.right))
        return both(sides, cardinal::parse, " to ");
    return both(sides, cardinal::parse, " - ");
}

}  // namespace

namespace range {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.size() > 3 && t.starts_with("mid-")) {
        const auto dated = date::parse(t.substr(4));
        if (!dated) return std::nullopt;
        return "mid " + *dated;
    }
    if (const auto sides = around(t, "+")) return both(*sides, cardinal::parse, " plus ");
    if (const auto sides = around(t, "x")) {
        if (auto pair = both(*sides, cardinal::parse, " x ")) return pair;
    }
    // A hyphen or an en dash ("1939–1945", "5–12").
    auto sides = around(t, "-");
    if (!sides) sides = around(t, "\u2013");
    if (!sides) return std::nullopt;
    return hyphen_range(*sides);
}

}  // namespace range
}  // namespace textnorm::tn::en
