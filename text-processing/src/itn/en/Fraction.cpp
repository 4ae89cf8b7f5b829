// Spoken fractions to numerator and denominator: "three quarters" gives "3/4".

#include <unordered_map>

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::fraction {
namespace {

struct Denominator {
    std::int64_t value;
    bool pluralOnly;
};

/// Ordinal denominators, without their plural "s".
const std::unordered_map<std::string_view, Denominator>& denominators() {
    static const std::unordered_map<std::string_view, Denominator> table{
        {"third", {3, false}},        {"fourth", {4, false}},       {"fifth", {5, false}},
        {"sixth", {6, false}},        {"seventh", {7, false}},      {"eighth", {8, false}},
        {"ninth", {9, false}},        {"tenth", {10, false}},       {"eleventh", {11, false}},
        {"twelfth", {12, false}},     {"thirteenth", {13, false}},  {"fourteenth", {14, false}},
        {"fifteenth", {15, false}},   {"sixteenth", {16, false}},   {"seventeenth", {17, false}},
        {"eighteenth", {18, false}},  {"nineteenth", {19, false}},  {"twentieth", {20, false}},
        {"thirtieth", {30, false}},   {"fortieth", {40, false}},    {"fiftieth", {50, false}},
        {"sixtieth", {60, false}},    {"seventieth", {70, false}},  {"eightieth", {80, false}},
        {"ninetieth", {90, false}},   {"hundredth", {100, true}},   {"thousandth", {1000, true}},
        {"millionth", {1000000, true}}, {"billionth", {1000000000, true}},
    };
    return table;
}

}  // namespace

namespace {

std::optional<std::string> simple(const std::vector<std::string_view>& list);

bool endsInDenominator(std::string_view last) {
    if (last == "half" || last == "halves" || last == "quarter" || last == "quarters") return true;
    if (last.ends_with('s')) last.remove_suffix(1);
    return denominators().contains(last);
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string lower = words::lower(text);
    const auto list = words::split(lower);
    if (list.size() < 2) return std::nullopt;
    // A whole number and a fraction: "one and a half" is 1 1/2, "two and three quarters" 2 3/4.
    // Both forms end in a denominator; most texts do not, and are done with at once.
    if (!endsInDenominator(list.back())) return std::nullopt;
    for (std::size_t at = 1; at < list.size(); ++at) {
        if (list[at] != "and") continue;
        std::vector<std::string_view> part(list.begin() + static_cast<std::ptrdiff_t>(at) + 1, list.end());
        const std::vector<std::string_view> whole(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(at));
        if (part.size() < 2 || (part[0] != "a" && !words::digitOf(part[0]) && !cardinal::words_to_number(part[0])))
            break;
        if (part[0] == "a") part[0] = "one";
        const auto value = cardinal::words_to_number(words::join(whole));
        const auto fraction = simple(part);
        if (!value || *value < 1 || !fraction) break;
        return words::decimal(*value) + " " + *fraction;
    }
    return simple(list);
}

namespace {

std::optional<std::string> simple(const std::vector<std::string_view>& list) {
    std::string_view last = list.back();
    std::int64_t denominator = 0;
    bool plural = false;
    if (last == "half" || last == "halves") {
        denominator = 2;
        plural = last == "halves";
    } else if (last == "quarter" || last == "quarters") {
        denominator = 4;
        plural = last == "quarters";
    } else {
        if (last.ends_with('s')) {
            plural = true;
            last.remove_suffix(1);
        }
        const auto found = denominators().find(last);
        if (found == denominators().end() || (found->second.pluralOnly && !plural)) return std::nullopt;
        denominator = found->second.value;
    }
    const auto numerator = cardinal::words_to_number(words::join(list, 0, list.size() - 1));
    if (!numerator || *numerator < 1) return std::nullopt;
    if (!plural && *numerator != 1) return std::nullopt;
    return words::decimal(*numerator) + "/" + std::to_string(denominator);
}

}  // namespace

}  // namespace textnorm::itn::en::fraction
