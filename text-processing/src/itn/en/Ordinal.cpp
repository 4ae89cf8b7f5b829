// Spoken English ordinals to digits with their suffix: "twenty third" gives "23rd".

#include <unordered_map>

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::ordinal {
namespace {

using Table = std::unordered_map<std::string_view, std::int64_t>;

const Table& ordinalOnes() {
    static const Table table{
        {"zeroth", 0},       {"first", 1},         {"second", 2},       {"third", 3},
        {"fourth", 4},       {"fifth", 5},         {"sixth", 6},        {"seventh", 7},
        {"eighth", 8},       {"ninth", 9},         {"tenth", 10},       {"eleventh", 11},
        {"twelfth", 12},     {"thirteenth", 13},   {"fourteenth", 14},  {"fifteenth", 15},
        {"sixteenth", 16},   {"seventeenth", 17},  {"eighteenth", 18},  {"nineteenth", 19},
    };
    return table;
}

const Table& ordinalTens() {
    static const Table table{
        {"twentieth", 20}, {"thirtieth", 30},  {"fortieth", 40},  {"fiftieth", 50},
        {"sixtieth", 60},  {"seventieth", 70}, {"eightieth", 80}, {"ninetieth", 90},
    };
    return table;
}

const Table& ordinalScales() {
    static const Table table{
        {"hundredth", 100}, {"thousandth", 1000}, {"millionth", 1000000}, {"billionth", 1000000000},
    };
    return table;
}

std::optional<std::int64_t> lookup(const Table& table, std::string_view word) {
    const auto found = table.find(word);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::string withSuffix(std::int64_t n) {
    const std::int64_t lastTwo = (n % 100 + 100) % 100;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (lastTwo % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
        }
    }
    return std::to_string(n) + suffix;
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string lower = words::lower(text);
    const auto list = words::split(lower);
    if (list.empty()) return std::nullopt;
    const std::string_view last = list.back();
    bool scaled = false;
    auto value = lookup(ordinalOnes(), last);
    if (!value) value = lookup(ordinalTens(), last);
    if (!value) {
        value = lookup(ordinalScales(), last);
        scaled = value.has_value();
    }
    if (!value) return std::nullopt;
    if (list.size() == 1) return withSuffix(*value);

    // The number before the last word is used only within the signed 64-bit range.
    const auto read = cardinal::words_to_number(words::join(list, 0, list.size() - 1));
    if (!read || *read > INT64_MAX || *read < INT64_MIN) return std::nullopt;
    const auto v = static_cast<std::int64_t>(*read);
    std::int64_t n = 0;
    if (scaled) {
        if (__builtin_mul_overflow(v, *value, &n)) return std::nullopt;
        return withSuffix(n);
    }
    const std::int64_t unit = *value < 10 ? 10 : 100;
    if (v % unit != 0 || __builtin_add_overflow(v, *value, &n)) return std::nullopt;
    return withSuffix(n);
}

}  // namespace textnorm::itn::en::ordinal
