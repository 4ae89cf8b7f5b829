#include "DaxelCore/Support/Date.hpp"

#include "DaxelCore/Support/Calendar.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstdio>

namespace daxel {

namespace {

// Days since 1970-01-01 for a proleptic Gregorian civil date (H. Hinnant's algorithm).
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month, day;
};

constexpr Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp + (mp < 10 ? 3 : -9);
    return {y + (m <= 2), m, d};
}

bool digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

std::string formatUnixMillis(int64_t millis, bool withMillis, char sep, bool zulu) {
    int64_t secs = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
    int ms = static_cast<int>(millis - secs * 1000);
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t rem = secs - days * 86400;
    Civil c = civilFromDays(days);
    char buf[64];
    int h = static_cast<int>(rem / 3600), mi = static_cast<int>(rem % 3600 / 60), s = static_cast<int>(rem % 60);
    if (withMillis)
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u%c%02d:%02d:%02d.%03d%s", static_cast<long long>(c.year),
                      c.month, c.day, sep, h, mi, s, ms, zulu ? "Z" : "");
    else
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u%c%02d:%02d:%02d%s", static_cast<long long>(c.year), c.month,
                      c.day, sep, h, mi, s, zulu ? "Z" : "");
    return buf;
}

// Parses "yyyy-MM-dd?HH:mm:ss" at the start of s; returns unix seconds.
std::optional<int64_t> parseCivil(std::string_view s, char sep) {
    int y, mo, d, h, mi, sec;
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || s[10] != sep || !digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) ||
        s[16] != ':' || !digits(s, 17, 2, sec))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
    int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    if (civilFromDays(days).day != static_cast<unsigned>(d)) return std::nullopt;  // e.g. Feb 30
    return days * 86400 + h * 3600 + mi * 60 + sec;
}

}  // namespace

Date Date::fromTimePoint(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    double unix = duration_cast<duration<double>>(tp.time_since_epoch()).count();
    return fromUnixSeconds(unix);
}

std::chrono::system_clock::time_point Date::timePoint() const {
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(unixSeconds())));
}

Date Date::systemNow() { return fromTimePoint(std::chrono::system_clock::now()); }

namespace DateText {

bool isWithinCalendar(Date d) {
    const double unix = d.unixSeconds();
    return std::isfinite(unix) && unix >= kFirstUnixSecond && unix < kEndUnixSecond;
}

std::string iso8601(Date d) {
    double unix = std::floor(d.unixSeconds());
    if (!isWithinCalendar(Date::fromUnixSeconds(unix))) throw std::domain_error(std::string(outsideCalendar));
    return formatUnixMillis(static_cast<int64_t>(unix) * 1000, false, 'T', true);
}

namespace {

// The zone designator "Z" or "+hh:mm"/"-hh:mm" as seconds east of UTC.
std::optional<int64_t> zoneOffset(std::string_view rest) {
    if (rest == "Z") return 0;
    if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':') {
        int oh, om;
        if (!digits(rest, 1, 2, oh) || !digits(rest, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
        return (oh * 3600 + om * 60) * (rest[0] == '+' ? 1 : -1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Date> parseISO8601(std::string_view text) {
    auto base = parseCivil(text, 'T');
    if (!base) return std::nullopt;
    const auto offset = zoneOffset(text.substr(19));
    if (!offset) return std::nullopt;
    return Date::fromUnixSeconds(static_cast<double>(*base - *offset));
}

std::string iso8601WithFractionalSeconds(Date d) {
    const double millis = std::round(d.unixSeconds() * 1000.0);
    return formatUnixMillis(static_cast<int64_t>(millis), true, 'T', true);
}

std::optional<Date> parseISO8601WithFractionalSeconds(std::string_view text) {
    auto base = parseCivil(text, 'T');
    if (!base) return std::nullopt;
    std::string_view rest = text.substr(19);
    if (rest.size() < 2 || rest[0] != '.') return std::nullopt;
    size_t end = 1;
    double fraction = 0, scale = 0.1;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') {
        fraction += (rest[end] - '0') * scale;
        scale /= 10;
        ++end;
    }
    if (end == 1) return std::nullopt;
    const auto offset = zoneOffset(rest.substr(end));
    if (!offset) return std::nullopt;
    return Date::fromUnixSeconds(static_cast<double>(*base - *offset) + fraction);
}

Date roundedToMilliseconds(Date d) {
    double millis = std::round(d.unixSeconds() * 1000.0);
    return Date::fromUnixSeconds(millis / 1000.0);
}

std::string database(Date d) {
    double millis = std::round(d.unixSeconds() * 1000.0);
    if (!isWithinCalendar(Date::fromUnixSeconds(millis / 1000.0))) throw std::domain_error(std::string(outsideCalendar));
    return formatUnixMillis(static_cast<int64_t>(millis), true, ' ', false);
}

std::optional<Date> parseDatabase(std::string_view text) {
    auto base = parseCivil(text, ' ');
    if (!base) return std::nullopt;
    std::string_view rest = text.substr(19);
    int ms = 0;
    if (!rest.empty()) {
        if (rest[0] != '.' || rest.size() < 2 || rest.size() > 4) return std::nullopt;
        int v = 0;
        for (size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
            v = v * 10 + (rest[i] - '0');
        }
        for (size_t i = rest.size(); i < 4; ++i) v *= 10;
        ms = v;
    }
    return Date::fromUnixSeconds((static_cast<double>(*base) * 1000.0 + ms) / 1000.0);
}

std::optional<Date> parseSQLite(std::string_view text) {
    if (text.size() < 10) return std::nullopt;
    std::string civil(text.substr(0, std::min<size_t>(text.size(), 19)));
    if (civil.size() == 10) civil += " 00:00:00";
    else if (civil.size() == 16) civil += ":00";
    if (civil.size() != 19 || (civil[10] != ' ' && civil[10] != 'T')) return std::nullopt;
    civil[10] = ' ';
    auto base = parseCivil(civil, ' ');
    if (!base) return std::nullopt;
    std::string_view rest = text.size() > 19 ? text.substr(19) : std::string_view();
    double fraction = 0;
    if (!rest.empty()) {
        if (rest[0] != '.' || rest.size() < 2) return std::nullopt;
        double scale = 0.1;
        for (size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
            fraction += (rest[i] - '0') * scale;
            scale /= 10;
        }
    }
    double millis = static_cast<double>(*base) * 1000.0 + std::round(fraction * 1000.0);
    return Date::fromUnixSeconds(millis / 1000.0);
}

}  // namespace DateText
}  // namespace daxel
