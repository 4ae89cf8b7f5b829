#include "DaxelMCP/MCPDates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace daxel::MCPDates {

namespace {

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A fraction of a second of any length, digit by digit, rounded to the millisecond (a fourth
// digit of 5 or more rounds up), so no length of digits can overflow a conversion.
double fractionInMilliseconds(std::string_view digits) {
    int millis = 0;
    for (size_t i = 0; i < 3; ++i) millis = millis * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    if (digits.size() > 3 && digits[3] >= '5') ++millis;
    return millis;
}

// Readings 1 and 2: the 19 characters of date and time, an optional fraction, then the zone.
std::optional<Date> dateTime(std::string_view text) {
    if (text.size() < 20) return std::nullopt;
    std::string_view zone;
    if (text.back() == 'Z') {
        zone = text.substr(text.size() - 1);
    } else if (text.size() >= 25 && (text[text.size() - 6] == '+' || text[text.size() - 6] == '-') &&
               text[text.size() - 3] == ':') {
        zone = text.substr(text.size() - 6);
    } else if (text.size() >= 24 && (text[text.size() - 5] == '+' || text[text.size() - 5] == '-') &&
               allDigits(text.substr(text.size() - 4))) {
        zone = text.substr(text.size() - 5);
    } else {
        return std::nullopt;
    }
    std::string_view fraction = text.substr(19, text.size() - 19 - zone.size());
    double seconds = 0;
    if (!fraction.empty()) {
        if (fraction[0] != '.' || !allDigits(fraction.substr(1))) return std::nullopt;
        seconds = fractionInMilliseconds(fraction.substr(1)) / 1000.0;
    }
    std::string normalized(text.substr(0, 19));
    if (zone.size() == 5) {
        normalized += std::string(zone.substr(0, 3)) + ":" + std::string(zone.substr(3));
    } else {
        normalized += zone;
    }
    auto whole = DateText::parseISO8601(normalized);
    if (!whole) return std::nullopt;
    return whole->adding(seconds);
}

// Reading 3: three decimal pieces between dashes; an empty piece ("-2026-10-12",
// "2026--10--12") makes it no date.
std::optional<Date> bareDate(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dash = text.find('-', start);
        if (dash == std::string_view::npos) dash = text.size();
        if (dash == start) return std::nullopt;
        pieces.push_back(text.substr(start, dash - start));
        start = dash + 1;
    }
    if (pieces.size() != 3) return std::nullopt;
    int64_t values[3];
    for (size_t i = 0; i < 3; ++i) {
        std::string_view p = pieces[i];
        if (!p.empty() && p[0] == '+') p.remove_prefix(1);
        if (!allDigits(p)) return std::nullopt;
        int64_t v = 0;
        for (char c : p) v = std::min<int64_t>(v * 10 + (c - '0'), 1'000'000'000);  // saturates
        values[i] = v;
    }
    const int64_t year = values[0], month = values[1], day = values[2];
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    if (year < earliestYear || year > latestYear) return std::nullopt;
    char first[16];
    std::snprintf(first, sizeof first, "%04lld-%02lld-01", static_cast<long long>(year), static_cast<long long>(month));
    auto monthStart = DateText::parseSQLite(first);
    if (!monthStart) return std::nullopt;
    return monthStart->adding(static_cast<double>(day - 1) * 86400);
}

}  // namespace

std::optional<Date> parse(std::string_view text) {
    if (auto d = dateTime(text)) return d;
    return bareDate(text);
}

std::string format(Date date) { return DateText::iso8601(date); }

std::string formatPrecisely(Date date) {
    const Date rounded = DateText::roundedToMilliseconds(date);
    if (rounded.secondsSince2001 == std::floor(rounded.secondsSince2001)) return format(rounded);
    std::string text = DateText::database(rounded);  // "yyyy-MM-dd HH:mm:ss.SSS"
    std::replace(text.begin(), text.end(), ' ', 'T');
    return text + "Z";
}

}  // namespace daxel::MCPDates
