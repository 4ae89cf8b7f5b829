// The money class of spoken-form normalisation ("$5.50" → "five dollars fifty cents").

#include <algorithm>
#include <array>
#include <vector>

#include "tn/en/Classes.hpp"
#include "tn/en/MoneyWords.hpp"
#include "tn/en/NumberWords.hpp"
#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {

namespace {

struct Currency {
    std::string_view symbol;
    std::string_view major_one;
    std::string_view major_many;
    std::string_view minor_one;
    std::string_view minor_many;
};

constexpr std::array<Currency, 6> kCurrencies = {{
    {"US$", "us dollar", "us dollars", "cent", "cents"},
    {"$", "dollar", "dollars", "cent", "cents"},
    {"\u20AC", "euro", "euros", "cent", "cents"},
    {"\u00A3", "pound", "pounds", "penny", "pence"},
    {"\u00A5", "yen", "yen", "sen", "sen"},
    {"\u20A9", "won", "won", "jeon", "jeon"},
}};

struct Named {
    std::string_view written;
    std::string_view word;
};

constexpr std::array<Named, 7> kPeriods = {{{"d", "day"},
                                            {"mo", "month"},
                                            {"yr", "year"},
                                            {"wk", "week"},
                                            {"hr", "hour"},
                                            {"sec", "second"},
                                            {"min", "minute"}}};

constexpr std::array<Named, 12> kScales = {{{"trillion", "trillion"},
                                            {"billion", "billion"},
                                            {"million", "million"},
                                            {"thousand", "thousand"},
                                            {"b", "billion"},
                                            {"B", "billion"},
                                            {"k", "thousand"},
                                            {"K", "thousand"},
                                            {"m", "million"},
                                            {"M", "million"},
                                            {"t", "trillion"},
                                            {"T", "trillion"}}};

bool amount_characters(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == ',' || c == '.'; });
}

std::string counted(std::int64_t n, std::string_view one, std::string_view many) {
    if (n == 1) return "one " + std::string(one);
    return amount_words(n) + " " + std::string(many);
}

std::optional<std::string> scaled(std::string_view number, std::string_view scale, const Currency& currency) {
    const std::string tail = " " + std::string(scale) + " " + std::string(currency.major_many);
    if (number.find('.') == std::string_view::npos) {
        const auto n = parse_i64(without_commas(number));
        if (!n) return std::nullopt;
        return number_to_words(*n) + tail;
    }
    const std::size_t point = number.find('.');
    const std::string_view integer = number.substr(0, point);
    const std::string_view fraction = number.substr(point + 1);
    const auto n = parse_i64(integer);
    // An empty fraction would leave nothing to say after "point".
    if (!n || fraction.empty()) return std::nullopt;
    return number_to_words(*n) + " point " + spell_digits(fraction) + tail;
}

std::optional<std::string> plain(std::string_view amount, const Currency& currency) {
    if (!amount_characters(amount)) return std::nullopt;
    const std::size_t point = amount.find('.');
    if (point == std::string_view::npos) {
        const auto n = parse_i64(without_commas(amount));
        if (!n) return std::nullopt;
        return counted(*n, currency.major_one, currency.major_many);
    }
    const std::string integer_text = without_commas(amount.substr(0, point));
    const std::string_view fraction = amount.substr(point + 1);
    std::string_view significant = fraction;
    while (!significant.empty() && significant.back() == '0') significant.remove_suffix(1);

    std::int64_t integer = 0;
    if (!integer_text.empty()) {
        const auto parsed = parse_i64(integer_text);
        if (!parsed) return std::nullopt;
        integer = *parsed;
    }
    if (significant.size() > 2) {
        std::string out = integer_text.empty() ? "point " : amount_words(integer) + " point ";
        return out + spell_digits(fraction) + " " + std::string(currency.major_many);
    }
    std::int64_t minor = 0;
    if (significant.size() == 1 || significant.size() == 2) {
        const auto parsed = digits_to_u32(significant);
        if (!parsed) return std::nullopt;
        minor = significant.size() == 1 ? *parsed * 10 : *parsed;
    }
    if (integer == 0 && minor == 0) return "zero " + std::string(currency.major_many);
    if (minor == 0) return counted(integer, currency.major_one, currency.major_many);
    if (integer == 0) return counted(minor, currency.minor_one, currency.minor_many);
    return counted(integer, currency.major_one, currency.major_many) + " " +
           counted(minor, currency.minor_one, currency.minor_many);
}

}  // namespace

std::string amount_words(std::int64_t n) {
    if (n <= 0) return number_to_words(n);
    if (n < 1000) return number_to_words_and(static_cast<UInt128>(n));
    const std::int64_t r = n % 1000;
    const std::string head = number_to_words(n - r);
    if (r == 0) return head;
    if (r >= 100) return head + " " + number_to_words_and(static_cast<UInt128>(r));
    return head + " and " + number_to_words(r);
}

namespace money {

std::optional<std::string> parse(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;

    if (const std::size_t slash = t.find('/'); slash != std::string_view::npos) {
        const std::string_view period = trim(t.substr(slash + 1));
        for (const Named& candidate : kPeriods) {
            if (period != candidate.written) continue;
            if (auto amount = parse(t.substr(0, slash))) return *amount + " per " + std::string(candidate.word);
            break;
        }
    }

    const Currency* currency = nullptr;
    for (const Currency& candidate : kCurrencies) {
        if (t.starts_with(candidate.symbol)) {
            currency = &candidate;
            break;
        }
    }
    // The sign written after the amount ("20 $", "20\u00A0€"), whatever white space stands
    // between: the amount's currency, plural by the number.
    if (currency == nullptr) {
        // "5¢": 1 to 99 cents.
        if (ends_with(t, "\u00A2")) {
            const auto cents = parse_u32(t.substr(0, t.size() - 2));
            if (!cents || *cents < 1 || *cents > 99 || !ascii_digit(t.front()) || (t.front() == '0')) return std::nullopt;
            return counted(*cents, "cent", "cents");
        }
        for (const Currency& candidate : kCurrencies) {
            if (!ends_with(t, candidate.symbol)) continue;
            const std::string_view amount = trim(t.substr(0, t.size() - candidate.symbol.size()));
            if (amount.empty() || !amount_characters(amount) || !ascii_digit(amount.front())) return std::nullopt;
            return plain(amount, candidate);
        }
        return std::nullopt;
    }
    const std::string_view amount = trim(t.substr(currency->symbol.size()));
    if (amount.empty()) return std::nullopt;

    for (const Named& scale : kScales) {
        if (!ends_with(amount, scale.written)) continue;
        const std::string_view number = trim(amount.substr(0, amount.size() - scale.written.size()));
        if (number.empty() || !amount_characters(number)) continue;
        if (std::count(number.begin(), number.end(), '.') > 1) return plain(number, *currency);
        return scaled(number, scale.word, *currency);
    }
    return plain(amount, *currency);
}

}  // namespace money
}  // namespace textnorm::tn::en
