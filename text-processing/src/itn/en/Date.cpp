// Spoken dates in written form: "first quarter of twenty twenty" gives "Q1 2020", "the fifth of
// January" gives "5 January", "nineteen twenties" gives "1920s".

#include <array>

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::date {
namespace {

constexpr std::array<std::string_view, 12> kMonths{"january", "february", "march",     "april",   "may",      "june",
                                                   "july",    "august",   "september", "october", "november", "december"};

constexpr std::array<std::string_view, 10> kTeens{"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

constexpr std::array<std::string_view, 8> kTens{"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

template <std::size_t N>
std::optional<std::size_t> indexIn(const std::array<std::string_view, N>& list, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i)
        if (list[i] == word) return i;
    return std::nullopt;
}

/// "eleven" 1100 to "nineteen" 1900, and "twenty" 2000.
std::optional<Int128> yearCentury(std::string_view word) {
    if (word == "twenty") return 2000;
    const auto teen = indexIn(kTeens, word);
    if (!teen || *teen == 0) return std::nullopt;
    return static_cast<Int128>(1000 + 100 * *teen);
}

/// "ten" 10 to "nineteen" 19, "twenty" 20 and "twenty one" 21.
std::optional<int> decadeCentury(std::string_view text) {
    if (text == "twenty") return 20;
    if (text == "twenty one") return 21;
    if (const auto teen = indexIn(kTeens, text)) return static_cast<int>(10 + *teen);
    return std::nullopt;
}

bool isElevenToNineteen(std::string_view word) {
    const auto teen = indexIn(kTeens, word);
    return teen && *teen > 0;
}

std::optional<Int128> plus(Int128 base, std::optional<Int128> value) {
    Int128 sum = 0;
    if (!value || __builtin_add_overflow(base, *value, &sum)) return std::nullopt;
    return sum;
}

std::string digitsOnly(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::optional<std::string> spokenYear(std::string_view text) {
    const auto year = parse_year_number(text);
    if (!year) return std::nullopt;
    return words::decimal(*year);
}

std::optional<std::string> quarter(std::string_view lower) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kQuarters{{
        {"first quarter of ", "Q1"}, {"second quarter of ", "Q2"}, {"third quarter of ", "Q3"}, {"fourth quarter of ", "Q4"},
    }};
    if (lower.size() <= 16) return std::nullopt;
    for (const auto& [prefix, label] : kQuarters) {
        if (!lower.starts_with(prefix)) continue;
        if (const auto year = spokenYear(lower.substr(prefix.size()))) return std::string(label) + " " + *year;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> era(std::string_view lower) {
    for (const std::string_view suffix : {" b c", " bc", " a d", " ad"}) {
        if (!lower.ends_with(suffix)) continue;
        const std::string_view prefix = lower.substr(0, lower.size() - suffix.size());
        const std::string label = suffix.find('b') != std::string_view::npos ? "BC" : "AD";
        const auto list = words::split(prefix);
        std::optional<Int128> year;
        if (list.size() >= 2) {
            const auto first = cardinal::words_to_number(list[0]);
            const auto rest = cardinal::words_to_number(words::join(list, 1));
            if (first && *first >= 1 && *first <= 99 && rest && *rest <= 99) year = *first * 100 + *rest;
        }
        if (!year) year = cardinal::words_to_number(prefix);
        if (!year) return std::nullopt;
        return words::decimal(*year) + label;
    }
    return std::nullopt;
}

std::optional<std::string> decade(std::string_view lower) {
    constexpr std::array<std::string_view, 8> kDecades{"twenties", "thirties", "forties", "fifties",
                                                       "sixties",  "seventies", "eighties", "nineties"};
    for (std::size_t i = 0; i < kDecades.size(); ++i) {
        if (!lower.ends_with(kDecades[i])) continue;
        const std::string tens = std::to_string(20 + 10 * i);
        const std::string_view prefix = words::trim(lower.substr(0, lower.size() - kDecades[i].size()));
        if (prefix.empty()) return tens + "s";
        if (const auto century = decadeCentury(prefix)) return std::to_string(*century) + tens + "s";
        return std::nullopt;
    }
    return std::nullopt;
}

/// The month as the input spells it: its first word that lower-cases to the month name.
std::string monthAsWritten(std::string_view trimmed, std::string_view month) {
    for (const std::string_view word : words::split(trimmed))
        if (words::lower(word) == month) return std::string(word);
    return std::string(month);
}

std::optional<std::string> monthAndYear(const std::vector<std::string_view>& lowerWords, std::string_view month) {
    if (const auto year = spokenYear(words::join(lowerWords, 1))) return std::string(month) + " " + *year;
    return std::nullopt;
}

std::optional<std::string> monthDayYear(const std::vector<std::string_view>& lowerWords, std::string_view month) {
    const std::size_t n = lowerWords.size();
    for (std::size_t k = 2; k <= std::min<std::size_t>(n, 4); ++k) {
        const auto ordinal = ordinal::parse(words::join(lowerWords, 1, k));
        if (!ordinal) continue;
        const std::string day = digitsOnly(*ordinal);
        if (k == n) return std::string(month) + " " + day;
        if (const auto year = spokenYear(words::join(lowerWords, k))) return std::string(month) + " " + day + " " + *year;
    }
    const auto day = cardinal::words_to_number(lowerWords[1]);
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    const std::string written = std::string(month) + " " + words::decimal(*day);
    if (n == 2) return written;
    if (const auto year = spokenYear(words::join(lowerWords, 2))) return written + " " + *year;
    return std::nullopt;
}

std::optional<std::string> yearAlone(std::string_view lower, const std::vector<std::string_view>& list) {
    if (lower.size() >= 12 && (lower.starts_with("two thousand") || lower.starts_with("one thousand")))
        return spokenYear(lower);
    bool qualifies = false;
    if (list.size() == 2) {
        const bool teen = indexIn(kTeens, list[1]).has_value();
        if (list[0] == "twenty" && teen) return spokenYear(lower);
        qualifies = (teen || indexIn(kTens, list[1])) && isElevenToNineteen(list[0]);
    } else if (list.size() >= 3) {
        qualifies = isElevenToNineteen(list[0]) || list[0] == "twenty";
    }
    if (!qualifies) return std::nullopt;
    return spokenYear(lower);
}

}  // namespace

std::optional<std::string_view> find_month(std::string_view word) {
    if (const auto month = indexIn(kMonths, word)) return kMonths[*month];
    return std::nullopt;
}

std::optional<Int128> parse_year_number(std::string_view text) {
    const auto list = words::split(text);
    if (list.empty()) return std::nullopt;
    if (text.size() >= 12 && text.starts_with("two thousand")) {
        const std::string_view rest = words::trim(words::withoutLeading(words::trim(text.substr(12)), "and "));
        if (rest.empty()) return 2000;
        return plus(2000, cardinal::words_to_number(rest));
    }
    if (text.size() >= 12 && text.starts_with("one thousand")) {
        const std::string_view rest = words::trim(text.substr(12));
        if (rest.empty()) return 1000;
        return plus(1000, cardinal::words_to_number(rest));
    }
    if (list.size() >= 2) {
        if (const auto century = yearCentury(list[0])) {
            const std::string rest = words::join(list, 1);
            const std::string_view view = rest;
            if (view.starts_with("oh ")) return plus(*century, cardinal::words_to_number(view.substr(3)));
            if (view.starts_with("o ")) return plus(*century, cardinal::words_to_number(view.substr(2)));
            const auto value = cardinal::words_to_number(rest);
            if (value && *value < 100) return *century + *value;
        }
    }
    const auto value = cardinal::words_to_number(text);
    if (value && *value >= 100 && *value <= 9999) return value;
    return std::nullopt;
}

std::optional<std::string> parse_day_of_month(std::string_view trimmed, std::string_view lower) {
    if (lower.size() < 4 || !lower.starts_with("the ")) return std::nullopt;
    const std::string_view after = lower.substr(4);
    const auto of = after.find(" of ");
    if (of == std::string_view::npos) return std::nullopt;
    const auto ordinal = ordinal::parse(after.substr(0, of));
    if (!ordinal) return std::nullopt;
    const std::string day = digitsOnly(*ordinal);
    const auto rest = words::split(after.substr(of + 4));
    if (rest.empty() || !find_month(rest[0])) return std::nullopt;
    const std::string month = monthAsWritten(trimmed, rest[0]);
    if (rest.size() == 1) return day + " " + month;
    if (const auto year = spokenYear(words::join(rest, 1))) return day + " " + month + " " + *year;
    return std::nullopt;
}

std::optional<std::string> parse(std::string_view text) {
    const std::string_view trimmed = words::trim(text);
    const std::string lower = words::lower(trimmed);
    const auto lowerWords = words::split(lower);
    if (auto written = quarter(lower)) return written;
    if (auto written = era(lower)) return written;
    if (auto written = decade(lower)) return written;
    if (auto written = parse_day_of_month(trimmed, lower)) return written;
    if (lowerWords.size() >= 2 && find_month(lowerWords[0])) {
        const auto inputWords = words::split(trimmed);
        const std::string month(inputWords.empty() ? lowerWords[0] : inputWords[0]);
        if (auto written = monthAndYear(lowerWords, month)) return written;
        if (auto written = monthDayYear(lowerWords, month)) return written;
    }
    return yearAlone(lower, lowerWords);
}

}  // namespace textnorm::itn::en::date
