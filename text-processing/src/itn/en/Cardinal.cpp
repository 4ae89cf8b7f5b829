// Spoken English numbers to digits: the one number reader of the inverse classes, its aviation
// reading, and the cardinal class.

#include <string>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"
#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::cardinal {
namespace {

using Table = std::unordered_map<std::string_view, std::int64_t>;

const Table& ones() {
    static const Table table{
        {"zero", 0},     {"one", 1},       {"two", 2},        {"three", 3},     {"four", 4},
        {"five", 5},     {"six", 6},       {"seven", 7},      {"eight", 8},     {"nine", 9},
        {"ten", 10},     {"eleven", 11},   {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
        {"fifteen", 15}, {"sixteen", 16},  {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19},
    };
    return table;
}

const Table& tens() {
    static const Table table{
        {"twenty", 20}, {"thirty", 30},  {"forty", 40},  {"fifty", 50},
        {"sixty", 60},  {"seventy", 70}, {"eighty", 80}, {"ninety", 90},
    };
    return table;
}

Int128 power10(int exponent) {
    Int128 value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

const std::unordered_map<std::string_view, Int128>& scales() {
    static const std::unordered_map<std::string_view, Int128> table{
        {"hundred", 100},           {"thousand", 1000},          {"million", power10(6)},
        {"billion", power10(9)},    {"trillion", power10(12)},   {"quadrillion", power10(15)},
        {"quintillion", power10(18)}, {"sextillion", power10(21)}, {"lakh", 100000},
        {"crore", 10000000},
    };
    return table;
}

std::optional<std::int64_t> lookup(const Table& table, std::string_view word) {
    const auto found = table.find(word);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

/// The lower-cased words of a text without "a" and "and", and their reading as a digit string
/// when they are two or more digit words.
struct SpokenWords {
    explicit SpokenWords(std::string_view text) : lower(words::lower(text)) {
        for (const std::string_view word : words::split(lower))
            if (word != "a" && word != "and") list.push_back(word);
        if (list.size() < 2) return;
        std::string digits;
        for (const std::string_view word : list) {
            const auto digit = words::digitOf(word);
            if (!digit) return;
            digits += *digit;
        }
        allDigits = true;
        digitReading = words::readDigits(digits);
    }
    SpokenWords(const SpokenWords&) = delete;
    SpokenWords& operator=(const SpokenWords&) = delete;

    std::string lower;
    std::vector<std::string_view> list;
    bool allDigits = false;
    std::optional<Int128> digitReading;
};

/// Value × 100 + the rest of the words read as a number of their own.
std::optional<Int128> hundredsAndRest(std::int64_t value, const std::vector<std::string_view>& list) {
    const auto rest = words_to_number(words::join(list, 2));
    if (!rest) return std::nullopt;
    Int128 total = 0;
    if (__builtin_mul_overflow(static_cast<Int128>(value), 100, &total)) return std::nullopt;
    if (__builtin_add_overflow(total, *rest, &total)) return std::nullopt;
    return total;
}

}  // namespace

std::optional<char> single_digit_char(std::string_view word) { return words::digitOf(word); }

std::optional<Int128> grammatical_words_to_number(const std::vector<std::string_view>& list) {
    const std::size_t n = list.size();
    if (n == 2 && list[1] == "hundred") {
        const auto one = lookup(ones(), list[0]);
        if (one && *one >= 11 && *one <= 19) return static_cast<Int128>(*one) * 100;
        if (const auto ten = lookup(tens(), list[0])) return static_cast<Int128>(*ten) * 100;
    }
    if (n >= 3 && list[1] == "hundred") {
        const auto one = lookup(ones(), list[0]);
        if (one && *one >= 11 && *one <= 99)
            if (const auto year = hundredsAndRest(*one, list)) return year;
        if (const auto ten = lookup(tens(), list[0]))
            if (const auto year = hundredsAndRest(*ten, list)) return year;
    }
    if (n == 0) return std::nullopt;

    // Sums and products are checked: a number beyond the 128-bit range is no number.
    Int128 total = 0;
    Int128 current = 0;
    bool found = false;
    for (const std::string_view word : list) {
        auto value = lookup(ones(), word);
        if (!value) value = lookup(tens(), word);
        if (value) {
            if (__builtin_add_overflow(current, static_cast<Int128>(*value), &current)) return std::nullopt;
        } else if (word == "hundred") {
            if (__builtin_mul_overflow(current == 0 ? Int128{1} : current, 100, &current)) return std::nullopt;
        } else if (const auto scale = scales().find(word); scale != scales().end()) {
            Int128 product = 0;
            if (__builtin_mul_overflow(scale->second, current == 0 ? Int128{1} : current, &product)) return std::nullopt;
            if (__builtin_add_overflow(total, product, &total)) return std::nullopt;
            current = 0;
        } else {
            return std::nullopt;
        }
        found = true;
    }
    if (!found) return std::nullopt;
    Int128 result = 0;
    if (__builtin_add_overflow(total, current, &result)) return std::nullopt;
    return result;
}

std::optional<Int128> words_to_number(std::string_view text) {
    const SpokenWords spoken(text);
    if (spoken.list.empty()) return std::nullopt;
    if (spoken.allDigits) return spoken.digitReading;
    return grammatical_words_to_number(spoken.list);
}

std::optional<Int128> words_to_number_aviation(std::string_view text) {
    const SpokenWords spoken(text);
    const auto& list = spoken.list;
    if (list.empty()) return std::nullopt;
    if (spoken.allDigits) return spoken.digitReading;
    for (const std::string_view word : list)
        if (scales().contains(word)) return grammatical_words_to_number(list);

    std::vector<std::int64_t> groups;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (const auto ten = lookup(tens(), list[i])) {
            const auto unit = i + 1 < list.size() ? lookup(ones(), list[i + 1]) : std::nullopt;
            if (unit && *unit >= 1 && *unit <= 9) {
                groups.push_back(*ten + *unit);
                ++i;
            } else {
                groups.push_back(*ten);
            }
        } else if (const auto one = lookup(ones(), list[i])) {
            groups.push_back(*one);
        } else {
            return grammatical_words_to_number(list);
        }
    }
    if (groups.size() < 2) return grammatical_words_to_number(list);
    std::string digits;
    for (const std::int64_t group : groups) digits += std::to_string(group);
    return words::readDigits(digits);
}

bool is_whole_number(std::string_view text) {
    // Number words are ASCII, so a word that is not is no number word; the others are compared
    // lower-cased letter by letter, without lower-casing the whole text.
    // Most spans begin with a word that is no number word: that is seen without splitting.
    {
        const std::string_view head = words::trim(text).substr(0, words::trim(text).find(' '));
        std::string word(head);
        for (char& c : word)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (word != "a" && !words::digitOf(word) && !ones().contains(word) && !tens().contains(word) &&
            !scales().contains(word))
            return false;
    }
    std::size_t count = 0;
    bool scale = false;
    bool digitsOnly = true;
    std::string_view first;
    std::string_view last;
    std::string word;
    for (const std::string_view piece : words::split(text)) {
        word.assign(piece);
        for (char& c : word) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (count == 0) first = piece;
        last = piece;
        ++count;
        if (word == "and" || word == "a") {
            // "a hundred" may begin a number; "and" only joins its parts.
            if (word == "and" && count == 1) return false;
            continue;
        }
        if (!words::digitOf(word)) digitsOnly = false;
        if (scales().contains(word)) scale = true;
        else if (!words::digitOf(word) && !ones().contains(word) && !tens().contains(word)) return false;
    }
    if (count == 0) return false;
    std::string end(last);
    for (char& c : end)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (end == "and" || end == "a") return false;
    // Two or more digit words are one digit string, like "nine eight seven six five".
    return scale || (digitsOnly && count >= 2 && !first.empty());
}

std::optional<std::string> parse_with_reading(std::string_view text, NumberReading reading) {
    const std::string_view trimmed = words::trim(text);
    const std::string lower = words::lower(trimmed);
    if (lower == "zero") return std::string(trimmed);
    if (lower == "twelve" && trimmed.find(' ') == std::string_view::npos) {
        std::size_t offset = 0;
        const char32_t first = daxel::Text::decodeCodePoint(trimmed, offset);
        if (daxel::Text::isUppercaseLetter(first)) return std::string(trimmed);
    }
    std::string_view rest = lower;
    const bool negative = words::takeSign(rest);
    const auto value = reading(rest);
    if (!value) return std::nullopt;
    return (negative ? "-" : "") + words::decimal(*value);
}

}  // namespace textnorm::itn::en::cardinal
