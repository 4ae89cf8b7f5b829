// Spoken amounts of money in written form: "five dollars and fifty cents" gives "$5.50",
// "three billion yen" gives "¥3 billion".

#include <array>

#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace textnorm::itn::en::money {
namespace {

constexpr std::array<std::string_view, 3> kScales{"trillion", "billion", "million"};

/// A spoken amount as a signed 64-bit value; larger amounts are declined.
std::optional<std::int64_t> amount(std::string_view text) {
    const auto value = cardinal::words_to_number(text);
    if (!value || *value > INT64_MAX || *value < INT64_MIN) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

/// Cents with at least two digits.
std::string cents(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return digits.size() < 2 ? "0" + digits : digits;
}

/// "i point digits" read as "i.digits", when the text splits at " point " into exactly two pieces.
std::optional<std::string> pointAmount(std::string_view text) {
    const auto pieces = words::splitAt(text, " point ");
    if (pieces.size() != 2) return std::nullopt;
    const auto integer = amount(pieces[0]);
    const auto digits = parse_decimal_digits(pieces[1]);
    if (!integer || !digits) return std::nullopt;
    return std::to_string(*integer) + "." + *digits;
}

/// Won and yen with a scale word; `done` is set when an ending matched (a failure then skips
/// the other currencies written before the amount).
std::optional<std::string> scaledBefore(std::string_view lower, std::string_view currency, std::string_view sign,
                                        bool& done) {
    for (const std::string_view scale : kScales) {
        const std::string ending = " " + std::string(scale) + " " + std::string(currency);
        if (!lower.ends_with(ending)) continue;
        done = true;
        if (const auto n = amount(words::withoutTrailing(lower, ending)))
            return std::string(sign) + std::to_string(*n) + " " + std::string(scale);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> yuan(std::string_view lower, bool& done) {
    for (const std::string_view scale : kScales) {
        const std::string ending = " " + std::string(scale) + " yuan";
        if (!lower.ends_with(ending)) continue;
        done = true;
        const std::string_view rest = words::withoutTrailing(lower, ending);
        const std::string written = " " + std::string(scale) + " yuan";
        if (rest.find(" point ") != std::string_view::npos && words::splitAt(rest, " point ").size() == 2) {
            if (const auto point = pointAmount(rest)) return *point + written;
            return std::nullopt;
        }
        if (const auto n = amount(rest)) return std::to_string(*n) + written;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> scaledDollars(std::string_view trimmed, std::string_view lower) {
    for (const std::string_view scale : kScales) {
        const std::string ending = " " + std::string(scale) + " dollars";
        if (!lower.ends_with(ending)) continue;
        const std::string_view number = lower.substr(0, lower.size() - ending.size());
        const std::size_t from = words::inputOffset(trimmed, lower.size() - ending.size() + 1);
        const std::size_t to = words::inputOffset(trimmed, lower.size() - 8);
        const std::string spokenScale(trimmed.substr(from, to - from));
        if (number.find(" point ") != std::string_view::npos) {
            if (const auto point = pointAmount(number)) return "$" + *point + " " + spokenScale;
        } else if (const auto n = amount(number)) {
            return "$" + std::to_string(*n) + " " + spokenScale;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> pointDollars(std::string_view lower) {
    if (lower.size() < 8) return std::nullopt;
    if (lower.ends_with(" dollars") && lower.find(" point ") != std::string_view::npos) {
        const std::string_view rest = words::withoutTrailing(lower, " dollars");
        const auto at = rest.find(" point ");
        if (at == std::string_view::npos) return std::nullopt;
        std::string integer;
        if (at > 0) {
            const auto n = amount(rest.substr(0, at));
            if (!n) return std::nullopt;
            integer = std::to_string(*n);
        }
        const auto digits = parse_decimal_digits(rest.substr(at + 7));
        if (!digits) return std::nullopt;
        return "$" + integer + "." + *digits;
    }
    if (lower.starts_with("point ") && lower.ends_with(" dollars") && lower.size() >= 14) {
        if (const auto digits = parse_decimal_digits(lower.substr(6, lower.size() - 14))) return "$." + *digits;
    }
    return std::nullopt;
}

std::optional<std::string> dollarsAndCents(std::string_view lower) {
    for (const std::string_view connector : {" united states dollars and ", " dollar and ", " dollars and "}) {
        const auto at = lower.find(connector);
        if (at == std::string_view::npos) continue;
        const std::string_view after = lower.substr(at + connector.size());
        if (!after.ends_with(" cents") && !after.ends_with(" cent")) continue;
        const auto d = amount(lower.substr(0, at));
        const auto c = amount(words::withoutTrailing(words::withoutTrailing(after, " cents"), " cent"));
        if (!d || !c) return std::nullopt;
        return "$" + std::to_string(*d) + "." + cents(*c);
    }
    const auto at = lower.find(" dollars ");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view after = lower.substr(at + 9);
    std::optional<std::int64_t> c;
    if (after.size() >= 6 && lower.ends_with(" cents")) {
        c = amount(words::withoutTrailing(after, " cents"));
    } else {
        c = amount(after);
        if (c && (*c < 1 || *c > 99)) c.reset();
    }
    const auto d = amount(lower.substr(0, at));
    if (!c || !d) return std::nullopt;
    return "$" + std::to_string(*d) + "." + cents(*c);
}

std::optional<std::string> wholeDollars(std::string_view lower) {
    if (lower == "one dollar") return "$1";
    for (const std::string_view ending : {" dollar", " dollars"}) {
        if (!lower.ends_with(ending)) continue;
        if (const auto n = parse_money_number(words::withoutTrailing(lower, ending))) return "$" + std::to_string(*n);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> centsOnly(std::string_view lower) {
    if (lower == "one cent") return "$0.01";
    if (!lower.ends_with(" cents")) return std::nullopt;
    if (const auto c = amount(words::withoutTrailing(lower, " cents"))) return "$0." + cents(*c);
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> parse_money_number(std::string_view text) {
    const auto list = words::split(text);
    if (list.size() >= 2) {
        // "twenty five hundred dollars" is 2500, but "one thousand two hundred" reads as a
        // whole number: the price form takes no scale word before "hundred".
        bool scaled = false;
        for (std::size_t i = 0; i + 1 < list.size(); ++i)
            scaled = scaled || list[i] == "hundred" || list[i] == "thousand" || list[i] == "million" ||
                     list[i] == "billion" || list[i] == "trillion";
        if (list.back() == "hundred" && !scaled) {
            std::int64_t product = 0;
            if (const auto n = amount(words::join(list, 0, list.size() - 1)); n && !__builtin_mul_overflow(*n, 100, &product))
                return product;
        }
        if (const auto digit = words::digitOf(list[0]); digit && *digit != '0' && list[0].size() > 2) {
            const auto rest = amount(words::join(list, 1));
            if (rest && *rest >= 10 && *rest <= 99) return (*digit - '0') * 100 + *rest;
        }
    }
    return amount(text);
}

std::optional<std::string> parse_decimal_digits(std::string_view text) {
    std::string digits;
    for (const std::string_view word : words::split(text)) {
        const auto digit = words::digitOf(word);
        if (!digit) return std::nullopt;
        digits += *digit;
    }
    return digits;
}

std::optional<std::string> parse(std::string_view text) {
    const std::string_view trimmed = words::trim(text);
    const std::string lower = words::lower(trimmed);
    if (lower == "one dollars") return std::nullopt;
    bool done = false;
    if (auto won = scaledBefore(lower, "won", "\u20A9", done); won || done) {
        if (won) return won;
    } else if (auto yen = scaledBefore(lower, "yen", "\u00A5", done); yen || done) {
        if (yen) return yen;
    } else if (auto written = yuan(lower, done); written) {
        return written;
    }
    if (auto written = scaledDollars(trimmed, lower)) return written;
    if (auto written = pointDollars(lower)) return written;
    if (auto written = dollarsAndCents(lower)) return written;
    if (auto written = wholeDollars(lower)) return written;
    return centsOnly(lower);
}

}  // namespace textnorm::itn::en::money
