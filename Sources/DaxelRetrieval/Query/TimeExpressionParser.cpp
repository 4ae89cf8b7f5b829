#include "DaxelRetrieval/Query/TimeExpressionParser.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace daxel {

namespace {

constexpr double kDay = 86400;

const std::unordered_map<std::string, CalendarUnit>& calendarUnits() {
    static const std::unordered_map<std::string, CalendarUnit> table{
        {"day", CalendarUnit::day}, {"week", CalendarUnit::weekOfYear}, {"month", CalendarUnit::month},
        {"year", CalendarUnit::year}};
    return table;
}

const std::unordered_map<std::string, double>& durationUnits() {
    static const std::unordered_map<std::string, double> table = [] {
        std::unordered_map<std::string, double> t;
        const std::pair<const char*, double> pairs[] = {{"minute", 60},    {"min", 60},         {"hour", 3600},
                                                        {"day", 86400},    {"week", 604800},    {"month", 2592000},
                                                        {"year", 31536000}};
        for (const auto& [word, seconds] : pairs) {
            t[word] = seconds;
            t[std::string(word) + "s"] = seconds;
        }
        t["mins"] = 60;
        t["hrs"] = 3600;
        t["hr"] = 3600;
        return t;
    }();
    return table;
}

const std::unordered_map<std::string, int>& numberWords() {
    static const std::unordered_map<std::string, int> table{
        {"a", 1},     {"an", 1},     {"one", 1},   {"two", 2},     {"three", 3},  {"four", 4},
        {"five", 5},  {"six", 6},    {"seven", 7}, {"eight", 8},   {"nine", 9},   {"ten", 10},
        {"eleven", 11}, {"twelve", 12}, {"couple", 2}, {"few", 3}, {"several", 4}};
    return table;
}

/// A decimal integer of ASCII digits with an optional sign.
std::optional<int64_t> decimal(std::string_view word) {
    if (word.empty() || word.size() > 18) return std::nullopt;
    std::string_view digits = word;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<int64_t> number(const std::string& word) {
    if (auto it = numberWords().find(word); it != numberWords().end()) return it->second;
    const auto value = decimal(word);
    if (!value || *value < 1 || *value > 999) return std::nullopt;
    return value;
}

/// The duration unit a word names, in the singular ("mins" gives "minute").
std::optional<std::string> singular(const std::string& word) {
    static const std::array<const char*, 8> units{"minute", "min", "hour", "hr", "day", "week", "month", "year"};
    for (const char* unit : units) {
        const std::string u(unit);
        if (word == u || word == u + "s") {
            if (u == "min") return std::string("minute");
            if (u == "hr") return std::string("hour");
            return u;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> dayOfMonth(const std::string& word) {
    std::size_t digits = 0;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
    if (digits == 0 || digits > 9) return std::nullopt;
    const std::string_view rest = std::string_view(word).substr(digits);
    if (!(rest.empty() || rest == "st" || rest == "nd" || rest == "rd" || rest == "th")) return std::nullopt;
    const auto value = decimal(std::string_view(word).substr(0, digits));
    if (!value || *value < 1 || *value > 31) return std::nullopt;
    return static_cast<int32_t>(*value);
}

std::optional<int32_t> year(const std::string& word) {
    if (word.size() != 4) return std::nullopt;
    const auto value = decimal(word);
    if (!value || *value < 1990 || *value > 2100) return std::nullopt;
    return static_cast<int32_t>(*value);
}

const std::string* wordAt(const std::vector<std::string>& words, std::size_t i) {
    return i < words.size() ? &words[i] : nullptr;
}

bool is(const std::string* word, std::string_view text) { return word && *word == text; }

}  // namespace

TimeExpressionParser::TimeExpressionParser(std::shared_ptr<const Calendar> calendar) : calendar_(std::move(calendar)) {}

const std::unordered_map<std::string, int>& TimeExpressionParser::weekdays() {
    static const std::unordered_map<std::string, int> table{{"sunday", 1},   {"monday", 2}, {"tuesday", 3},
                                                            {"wednesday", 4}, {"thursday", 5}, {"friday", 6},
                                                            {"saturday", 7}};
    return table;
}

const std::unordered_map<std::string, int>& TimeExpressionParser::months() {
    static const std::unordered_map<std::string, int> table{
        {"january", 1}, {"jan", 1},  {"february", 2}, {"feb", 2},       {"march", 3},    {"mar", 3},
        {"april", 4},   {"apr", 4},  {"may", 5},      {"june", 6},      {"jun", 6},      {"july", 7},
        {"jul", 7},     {"august", 8}, {"aug", 8},    {"september", 9}, {"sep", 9},      {"sept", 9},
        {"october", 10}, {"oct", 10}, {"november", 11}, {"nov", 11},    {"december", 12}, {"dec", 12}};
    return table;
}

const std::unordered_set<std::string>& TimeExpressionParser::partsOfDay() {
    static const std::unordered_set<std::string> table{"morning", "afternoon", "evening", "night"};
    return table;
}

std::optional<TimeExpression> TimeExpressionParser::parse(const std::vector<QueryToken>& tokens, Date now) const {
    Words words;
    words.reserve(tokens.size());
    for (const QueryToken& token : tokens) words.push_back(token.normalized);
    if (words.empty()) return std::nullopt;

    for (std::size_t i = 0; i < words.size(); ++i) {
        std::optional<Match> found = match(words, i, now);
        if (!found) continue;
        std::size_t start = i;
        const std::size_t end = std::min(words.size(), i + static_cast<std::size_t>(std::max<int64_t>(found->length, 0)));
        Date s = found->interval.start;
        Date e = found->interval.end();
        if (i > 0 && words[i - 1] == "since" && !found->soft) {
            e = std::max(now, s);
            start = i - 1;
        }
        // Clamp to the present: what lies in the future shrinks to the empty interval at `now`.
        const Date finalStart = std::min(s, now);
        const Date finalEnd = std::min(std::max(s, e), now);
        std::string phrase;
        for (std::size_t k = start; k < end; ++k) {
            if (!phrase.empty()) phrase += ' ';
            phrase += words[k];
        }
        return TimeExpression{DateInterval::between(finalStart, finalEnd), std::move(phrase),
                              TokenRange{static_cast<int64_t>(start), static_cast<int64_t>(end)}, found->soft};
    }
    return std::nullopt;
}

std::optional<TimeExpressionParser::Match> TimeExpressionParser::match(const Words& words, std::size_t i,
                                                                       Date now) const {
    const std::string& w = words[i];
    const std::string* next = wordAt(words, i + 1);
    const Date today = calendar_->startOfDay(now);
    const auto between = [](Date a, Date b) { return DateInterval::between(a, b); };

    if (w == "today") return Match{between(today, now), 1};
    if (w == "tonight") return Match{partOfDay("evening", today), 1};
    if (w == "yesterday") {
        const Date y = plusDays(today, -1);
        if (next && partsOfDay().contains(*next)) return Match{partOfDay(*next, y), 2};
        return Match{day(y), 1};
    }
    if (w == "recently" || w == "lately") {
        const auto back = calendar_->addingDays(-14, today);
        return Match{between(back ? *back : today.adding(-1209600), now), 1, true};
    }
    if (w == "earlier" && is(next, "today")) return Match{between(today, now), 2};
    if (w == "just" && is(next, "now")) return Match{between(now.adding(-900), now), 2};
    if (w == "day" && is(next, "before") && is(wordAt(words, i + 2), "yesterday"))
        return Match{day(plusDays(today, -2)), 3};
    if (w == "this") return matchThis(next, today, now);
    if (w == "last" || w == "past" || w == "previous") return matchLast(words, i, today, now);
    if (auto weekday = weekdays().find(w); weekday != weekdays().end()) {
        const auto p = previousWeekday(weekday->second, today);
        if (!p) return std::nullopt;
        if (next && partsOfDay().contains(*next)) return Match{partOfDay(*next, *p), 2};
        return Match{day(*p), 1};
    }
    if (auto ago = matchAgo(words, i, today, now)) return ago;
    return matchCalendarDate(words, i, today);
}

std::optional<TimeExpressionParser::Match> TimeExpressionParser::matchThis(const std::string* next, Date today,
                                                                           Date now) const {
    if (!next) return std::nullopt;
    if (partsOfDay().contains(*next)) return Match{partOfDay(*next, today), 2};
    if (auto unit = calendarUnits().find(*next); unit != calendarUnits().end()) {
        if (auto current = calendar_->interval(unit->second, now))
            return Match{DateInterval::between(current->start, now), 2};
    }
    if (auto weekday = weekdays().find(*next); weekday != weekdays().end()) {
        const auto week = calendar_->interval(CalendarUnit::weekOfYear, now);
        if (!week) return std::nullopt;
        const auto d = nextWeekday(weekday->second, week->start);
        if (!d) return std::nullopt;
        return Match{day(*d), 2};
    }
    return std::nullopt;
}

std::optional<TimeExpressionParser::Match> TimeExpressionParser::matchLast(const Words& words, std::size_t i,
                                                                           Date today, Date now) const {
    const std::string& w = words[i];
    const std::string* next = wordAt(words, i + 1);
    if (!next) return std::nullopt;
    // Last night runs from 17:00 yesterday to 05:00 today, unlike the night part of a day.
    if (w == "last" && *next == "night")
        return Match{DateInterval::between(plusDays(today, -1).adding(61200), today.adding(18000)), 2};
    if (auto weekday = weekdays().find(*next); weekday != weekdays().end()) {
        const auto p = previousWeekday(weekday->second, today);
        if (!p) return std::nullopt;
        return Match{day(*p), 2};
    }
    if (auto duration = durationUnits().find(*next); duration != durationUnits().end()) {
        const double u = duration->second;
        const DateInterval rolling = DateInterval::between(now.adding(-u), now);
        if (w == "past") return Match{rolling, 2};
        if (auto unit = calendarUnits().find(*next); unit != calendarUnits().end()) {
            if (auto current = calendar_->interval(unit->second, now)) {
                if (auto previous = calendar_->interval(unit->second, current->start.adding(-1)))
                    return Match{*previous, 2};
            }
        }
        return Match{rolling, 2};
    }
    if (auto n = number(*next)) {
        std::size_t unitAt = i + 2;
        if (is(wordAt(words, unitAt), "of")) unitAt = i + 3;
        const std::string* unitWord = wordAt(words, unitAt);
        if (!unitWord) return std::nullopt;
        auto duration = durationUnits().find(*unitWord);
        if (duration == durationUnits().end()) return std::nullopt;
        return Match{DateInterval::between(now.adding(-static_cast<double>(*n) * duration->second), now),
                     static_cast<int64_t>(unitAt - i + 1)};
    }
    return std::nullopt;
}

std::optional<TimeExpressionParser::Match> TimeExpressionParser::matchAgo(const Words& words, std::size_t i,
                                                                          Date today, Date now) const {
    std::size_t c = i;
    const std::string* next = wordAt(words, i + 1);
    if (words[i] == "a" && (is(next, "few") || is(next, "couple"))) c = i + 1;
    const std::string* countWord = wordAt(words, c);
    if (!countWord) return std::nullopt;
    const auto n = number(*countWord);
    if (!n) return std::nullopt;
    std::size_t k = c + 1;
    if (is(wordAt(words, k), "of")) k = c + 2;
    const std::string* unitWord = wordAt(words, k);
    if (!unitWord || !is(wordAt(words, k + 1), "ago")) return std::nullopt;
    const auto unit = singular(*unitWord);
    if (!unit) return std::nullopt;
    const auto length = static_cast<int64_t>(k - i + 2);

    if (*unit == "minute" || *unit == "hour") {
        const double u = *unit == "minute" ? 60 : 3600;
        const double span = static_cast<double>(*n) * u;
        const Date centre = now.adding(-span);
        const double half = std::max(u, span / 2);
        return Match{DateInterval::between(centre.adding(-half), std::min(centre.adding(half), now)), length};
    }
    if (*unit == "day") return Match{day(plusDays(today, -*n)), length};
    const CalendarUnit calendarUnit = *unit == "week"    ? CalendarUnit::weekOfYear
                                      : *unit == "month" ? CalendarUnit::month
                                                         : CalendarUnit::year;
    const auto d = calendar_->adding(calendarUnit, -*n, now);
    if (!d) return std::nullopt;
    const auto whole = calendar_->interval(calendarUnit, *d);
    if (!whole) return std::nullopt;
    return Match{*whole, length};
}

std::optional<TimeExpressionParser::Match> TimeExpressionParser::matchCalendarDate(const Words& words, std::size_t i,
                                                                                   Date today) const {
    const std::string* next = wordAt(words, i + 1);
    if (auto month = months().find(words[i]); month != months().end()) {
        if (next) {
            if (auto dayNumber = dayOfMonth(*next)) {
                const std::string* after = wordAt(words, i + 2);
                const auto explicitYear = after ? year(*after) : std::nullopt;
                const auto date = calendarDate(explicitYear, month->second, *dayNumber, today);
                if (!date) return std::nullopt;
                return Match{day(*date), explicitYear ? 3 : 2};
            }
            if (auto explicitYear = year(*next)) {
                const auto first = calendar_->date(*explicitYear, month->second, 1);
                if (!first) return std::nullopt;
                const auto whole = calendar_->interval(CalendarUnit::month, *first);
                if (!whole) return std::nullopt;
                return Match{*whole, 2};
            }
        }
        static const std::unordered_set<std::string> leadIns{"in", "during", "since", "last", "this", "of"};
        if (i == 0 || !leadIns.contains(words[i - 1])) return std::nullopt;
        const auto thisYear = calendar_->calendarDay(today);
        if (!thisYear) return std::nullopt;
        auto first = calendar_->date(thisYear->year, month->second, 1);
        if (first && *first > today) first = calendar_->date(thisYear->year - 1, month->second, 1);
        if (!first) return std::nullopt;
        const auto whole = calendar_->interval(CalendarUnit::month, *first);
        if (!whole) return std::nullopt;
        return Match{*whole, 1};
    }
    if (auto dayNumber = dayOfMonth(words[i])) {
        std::size_t monthAt = i + 1;
        if (is(next, "of")) monthAt = i + 2;
        const std::string* monthWord = wordAt(words, monthAt);
        if (!monthWord) return std::nullopt;
        auto month = months().find(*monthWord);
        if (month == months().end()) return std::nullopt;
        const std::string* after = wordAt(words, monthAt + 1);
        const auto explicitYear = after ? year(*after) : std::nullopt;
        const auto date = calendarDate(explicitYear, month->second, *dayNumber, today);
        if (!date) return std::nullopt;
        return Match{day(*date), static_cast<int64_t>(monthAt - i + 1 + (explicitYear ? 1 : 0))};
    }
    return std::nullopt;
}

Date TimeExpressionParser::plusDays(Date d, int64_t days) const {
    if (auto moved = calendar_->addingDays(days, d)) return *moved;
    return d.adding(static_cast<double>(days) * kDay);
}

DateInterval TimeExpressionParser::day(Date d) const { return DateInterval::between(d, plusDays(d, 1)); }

DateInterval TimeExpressionParser::partOfDay(const std::string& name, Date dayStart) {
    // Offsets are plain seconds after the day's start, so on a day the clocks change the parts
    // shift with the change.
    double start = 64800, end = 104400;  // night, and any other word
    if (name == "morning") start = 18000, end = 43200;
    else if (name == "afternoon") start = 43200, end = 61200;
    else if (name == "evening") start = 61200, end = 82800;
    return DateInterval::between(dayStart.adding(start), dayStart.adding(end));
}

std::optional<Date> TimeExpressionParser::previousWeekday(int weekday, Date before) const {
    const auto c = calendar_->weekday(before);
    if (!c) return std::nullopt;
    int back = ((*c - weekday) % 7 + 7) % 7;
    if (back == 0) back = 7;
    return plusDays(before, -back);
}

std::optional<Date> TimeExpressionParser::nextWeekday(int weekday, Date onOrAfter) const {
    const auto c = calendar_->weekday(onOrAfter);
    if (!c) return std::nullopt;
    const int ahead = ((weekday - *c) % 7 + 7) % 7;
    return plusDays(calendar_->startOfDay(onOrAfter), ahead);
}

std::optional<Date> TimeExpressionParser::calendarDate(std::optional<int32_t> explicitYear, int32_t month,
                                                       int32_t dayNumber, Date today) const {
    int32_t y = 0;
    if (explicitYear) {
        y = *explicitYear;
    } else {
        const auto current = calendar_->calendarDay(today);
        if (!current) return std::nullopt;
        y = current->year;
    }
    const auto date = calendar_->date(y, month, dayNumber);
    if (!date) return std::nullopt;
    const auto readBack = calendar_->calendarDay(*date);
    if (!readBack || readBack->day != dayNumber) return std::nullopt;  // february 30, april 31
    // Without a year a date is never in the future: it is last year's. The moved date is not
    // checked again, so February 29 moved into a common year reads as March 1.
    if (!explicitYear && *date > today) return calendar_->date(y - 1, month, dayNumber);
    return date;
}

}  // namespace daxel
