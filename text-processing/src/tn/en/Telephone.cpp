// The telephone class of spoken-form normalisation: numbers read digit by digit in groups, zero
// said "oh" ("(555) 123-4050" five five five, one two three, four oh five oh), and hyphenated
// codes of capitals and numbers ("1-800-FLOWERS").

#include <algorithm>
#include <vector>

#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

bool group_separator(char c) { return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.'; }

std::vector<std::string> split_phone_groups(std::string_view text) {
    std::vector<std::string> groups;
    std::string current;
    for (const char c : text) {
        if (ascii_digit(c)) {
            current += c;
        } else if (group_separator(c) && !current.empty()) {
            groups.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) groups.push_back(std::move(current));
    return groups;
}

std::optional<std::string> code_reading(std::string_view t) {
    if (t.find('-') == std::string_view::npos) return std::nullopt;
    if (std::any_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return std::nullopt;
    const std::vector<std::string_view> parts = split_at(t, '-');
    if (parts.size() < 3) return std::nullopt;
    bool any_digits = false, any_letters = false;
    for (const std::string_view part : parts) {
        if (all_ascii_digits(part)) {
            any_digits = true;
        } else if (!part.empty() && std::all_of(part.begin(), part.end(), ascii_letter)) {
            any_letters = true;
        } else {
            return std::nullopt;
        }
    }
    if (!any_digits || !any_letters) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (ascii_digit(parts[i].front())) {
            const auto value = parse_i64(parts[i]);
            if (!value) return std::nullopt;
            out += number_to_words(*value);
            if (!last) out += ", ";
        } else {
            out += parts[i];
            if (!last) out += ' ';
        }
    }
    return out;
}

std::optional<std::string> number_reading(std::string_view t) {
    if (std::count_if(t.begin(), t.end(), ascii_digit) < 7) return std::nullopt;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return ascii_digit(c) || group_separator(c) || c == '+'; }))
        return std::nullopt;
    if (std::none_of(t.begin(), t.end(), group_separator)) return std::nullopt;
    const bool plus = t.front() == '+';
    const std::vector<std::string> groups = split_phone_groups(plus ? trim(t.substr(1)) : t);
    if (groups.empty()) return std::nullopt;
    // Groups split by spaces alone begin with at most three digits or a 0 ("555 123 4567", "020
    // 7946 0958"): "1999 1500" is a year and a count.
    const bool spacesOnly = std::all_of(t.begin(), t.end(), [](char c) { return ascii_digit(c) || c == ' '; });
    if (!plus && spacesOnly && groups.front().size() > 3 && groups.front().front() != '0') return std::nullopt;
    std::string out = plus ? "plus " : "";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) out += ", ";
        out += spell_telephone_digits(groups[i]);
    }
    return out;
}

}  // namespace

namespace telephone {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    if (auto code = code_reading(t)) return code;
    return number_reading(t);
}

}  // namespace telephone
}  // namespace textnorm::tn::en
