#include "DaxelUI/Reminders/ReminderTime.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <string>
#include <vector>

namespace daxel::ui {

namespace {

// One piece of a phrase: a day or a time of day, found on its own.
struct TimePiece {
    TextRange range;
    bool isDay = false;
    // A day: an absolute calendar day, an offset from today, or a weekday.
    enum class Day { absolute, offset, weekday } day = Day::offset;
    CalendarDay calendarDay{};
    bool hasYear = false;
    int offset = 0;
    int weekday = 0;  // 1 Sunday ... 7 Saturday
    bool isTonight = false;
    // A time of day.
    int hour = 0;
    int minute = 0;
    bool hasMeridiem = false;
};

const std::string kMonthNames =
    "jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|"
    "oct(?:ober)?|nov(?:ember)?|dec(?:ember)?";

const Regex& meridiemTime() {
    static const Regex r(R"(\b(?:at\s+|@\s*)?(\d{1,2})(?:[:.]([0-5]\d))?\s*([ap])\.?m(?![a-z])\.?)",
                         RegexFlags::caseInsensitive);
    return r;
}
const Regex& clockTime() {
    static const Regex r(R"(\b(?:at\s+|@\s*)?([01]?\d|2[0-3]):([0-5]\d)\b)", RegexFlags::caseInsensitive);
    return r;
}
const Regex& bareHour() {
    static const Regex r(R"((?:\bat\s+|@\s*)([01]?\d|2[0-3])\b(?![:/.\-]\d))", RegexFlags::caseInsensitive);
    return r;
}
const Regex& namedTime() {
    static const Regex r(R"(\b(?:at\s+)?(noon|midday|midnight)\b)", RegexFlags::caseInsensitive);
    return r;
}
const Regex& dayWord() {
    static const Regex r(R"(\b(today|tonight|tomorrow)\b)", RegexFlags::caseInsensitive);
    return r;
}
const Regex& weekdayName() {
    static const Regex r(R"(\b(?:(next|this|on)\s+)?(monday|tuesday|wednesday|thursday|friday|saturday|sunday)\b)",
                         RegexFlags::caseInsensitive);
    return r;
}
const Regex& monthThenDay() {
    static const Regex r("\\b(" + kMonthNames + ")\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?\\b(?:,?\\s+(\\d{4})\\b)?",
                         RegexFlags::caseInsensitive);
    return r;
}
const Regex& dayThenMonth() {
    static const Regex r("\\b(?:the\\s+)?(\\d{1,2})(?:st|nd|rd|th)?\\s+(?:of\\s+)?(" + kMonthNames +
                             ")\\b\\.?(?:,?\\s+(\\d{4})\\b)?",
                         RegexFlags::caseInsensitive);
    return r;
}
const Regex& isoDate() {
    static const Regex r(R"(\b(\d{4})-(\d{1,2})-(\d{1,2})\b)");
    return r;
}
const Regex& slashDate() {
    static const Regex r(R"(\b(\d{1,2})/(\d{1,2})(?:/(\d{4}|\d{2}))?\b)");
    return r;
}
const Regex& joiner() {
    static const Regex r(R"(^[\s,]*(?:(?:at|on|by|around|@)[\s,]*)?$)", RegexFlags::caseInsensitive);
    return r;
}

std::string_view group(std::string_view text, const RegexMatch& m, std::size_t index) {
    if (index >= m.utf8.size() || !m.utf8[index]) return {};
    return text.substr(m.utf8[index]->location, m.utf8[index]->length);
}

int number(std::string_view digits) {
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

int monthNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 12> prefixes{"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
    const auto lower = Text::lowercased(name.substr(0, 3));
    for (std::size_t i = 0; i < prefixes.size(); ++i)
        if (lower == prefixes[i]) return static_cast<int>(i) + 1;
    return 0;
}

int weekdayNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 7> names{"sunday",   "monday", "tuesday", "wednesday",
                                                           "thursday", "friday", "saturday"};
    const auto lower = Text::lowercased(name);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (lower == names[i]) return static_cast<int>(i) + 1;
    return 0;
}

/// The pieces one pattern finds; nothing when the text cannot hold any (`when` false).
template <class Read>
void collect(bool when, std::vector<TimePiece>& pieces, const Regex& regex, std::string_view text, Read read) {
    if (!when) return;
    for (const auto& m : regex.matches(text)) {
        TimePiece piece;
        piece.range = *m.utf8[0];
        if (read(m, piece)) pieces.push_back(piece);
    }
}

bool mentionsAny(const std::string& lower, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

std::vector<TimePiece> piecesOf(std::string_view text) {
    std::vector<TimePiece> pieces;
    // Each pattern needs digits or one of its words: most drafts are read by none of them.
    const bool hasDigit = std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::string lower = Text::lowercased(text);
    const bool namesTime = mentionsAny(lower, {"noon", "midday", "midnight"});
    const bool namesDay = mentionsAny(lower, {"today", "tonight", "tomorrow"});
    const bool namesWeekday = lower.find("day") != std::string::npos;
    collect(hasDigit, pieces, meridiemTime(), text, [&](const RegexMatch& m, TimePiece& p) {
        const int hour = number(group(text, m, 1));
        if (hour < 1 || hour > 12) return false;
        const bool pm = Text::lowercased(group(text, m, 3)) == "p";
        p.hour = hour % 12 + (pm ? 12 : 0);
        p.minute = group(text, m, 2).empty() ? 0 : number(group(text, m, 2));
        p.hasMeridiem = true;
        return true;
    });
    collect(hasDigit, pieces, clockTime(), text, [&](const RegexMatch& m, TimePiece& p) {
        p.hour = number(group(text, m, 1));
        p.minute = number(group(text, m, 2));
        return true;
    });
    collect(hasDigit, pieces, bareHour(), text, [&](const RegexMatch& m, TimePiece& p) {
        p.hour = number(group(text, m, 1));
        return true;
    });
    collect(namesTime, pieces, namedTime(), text, [&](const RegexMatch& m, TimePiece& p) {
        p.hour = Text::lowercased(group(text, m, 1)) == "midnight" ? 0 : 12;
        p.hasMeridiem = true;
        return true;
    });
    collect(namesDay, pieces, dayWord(), text, [&](const RegexMatch& m, TimePiece& p) {
        const auto word = Text::lowercased(group(text, m, 1));
        p.isDay = true;
        p.day = TimePiece::Day::offset;
        p.offset = word == "tomorrow" ? 1 : 0;
        p.isTonight = word == "tonight";
        return true;
    });
    collect(namesWeekday, pieces, weekdayName(), text, [&](const RegexMatch& m, TimePiece& p) {
        p.isDay = true;
        p.day = TimePiece::Day::weekday;
        p.weekday = weekdayNumber(group(text, m, 2));
        return p.weekday != 0;
    });
    const auto absolute = [](TimePiece& p, int year, int month, int day) {
        p.isDay = true;
        p.day = TimePiece::Day::absolute;
        p.hasYear = year != 0;
        p.calendarDay = CalendarDay{year, month, day};
        return month >= 1 && month <= 12 && day >= 1 && day <= 31;
    };
    collect(hasDigit, pieces, monthThenDay(), text, [&](const RegexMatch& m, TimePiece& p) {
        return absolute(p, number(group(text, m, 3)), monthNumber(group(text, m, 1)), number(group(text, m, 2)));
    });
    collect(hasDigit, pieces, dayThenMonth(), text, [&](const RegexMatch& m, TimePiece& p) {
        return absolute(p, number(group(text, m, 3)), monthNumber(group(text, m, 2)), number(group(text, m, 1)));
    });
    collect(hasDigit, pieces, isoDate(), text, [&](const RegexMatch& m, TimePiece& p) {
        return absolute(p, number(group(text, m, 1)), number(group(text, m, 2)), number(group(text, m, 3)));
    });
    collect(hasDigit, pieces, slashDate(), text, [&](const RegexMatch& m, TimePiece& p) {
        int month = number(group(text, m, 1));
        int day = number(group(text, m, 2));
        if (month > 12 && day <= 12) std::swap(month, day);  // written day first
        int year = number(group(text, m, 3));
        if (year != 0 && year < 100) year += 2000;
        return absolute(p, year, month, day);
    });
    // Text order; at one start the longest piece; pieces inside an earlier one are dropped.
    std::stable_sort(pieces.begin(), pieces.end(), [](const TimePiece& a, const TimePiece& b) {
        if (a.range.location != b.range.location) return a.range.location < b.range.location;
        return a.range.length > b.range.length;
    });
    std::vector<TimePiece> kept;
    for (const auto& piece : pieces)
        if (kept.empty() || piece.range.location >= kept.back().range.end()) kept.push_back(piece);
    return kept;
}

std::optional<CalendarDay> dayAfter(const GregorianCalendar& calendar, Date now, int days) {
    const auto moved = calendar.addingDays(days, now);
    return moved ? calendar.calendarDay(*moved) : std::nullopt;
}

/// The calendar day a day piece names, seen from `now`.
std::optional<CalendarDay> resolveDay(const TimePiece& piece, const GregorianCalendar& calendar, Date now) {
    const auto today = calendar.calendarDay(now);
    if (!today) return std::nullopt;
    switch (piece.day) {
        case TimePiece::Day::offset: return dayAfter(calendar, now, piece.offset);
        case TimePiece::Day::weekday: {
            const auto current = calendar.weekday(now);
            if (!current) return std::nullopt;
            const int ahead = (piece.weekday - *current + 7) % 7;
            return dayAfter(calendar, now, ahead == 0 ? 7 : ahead);
        }
        case TimePiece::Day::absolute: {
            auto day = piece.calendarDay;
            if (!piece.hasYear) {
                day.year = today->year;
                const auto key = [](const CalendarDay& d) { return std::tuple(d.year, d.month, d.day); };
                if (key(day) < key(*today)) day.year += 1;
            }
            const auto start = calendar.date(day.year, day.month, day.day);
            if (!start || calendar.calendarDay(*start) != std::optional(day)) return std::nullopt;  // no such day
            return day;
        }
    }
    return std::nullopt;
}

std::optional<ReminderTime::Phrase> resolve(const TimePiece* day, const TimePiece* time,
                                            const GregorianCalendar& calendar, Date now) {
    std::optional<CalendarDay> date = day ? resolveDay(*day, calendar, now) : calendar.calendarDay(now);
    if (!date) return std::nullopt;
    int hour = 9, minute = 0;
    if (time) {
        hour = time->hour;
        minute = time->minute;
        if (day && day->isTonight && !time->hasMeridiem && hour < 12) hour += 12;
    } else if (day && day->isTonight) {
        hour = 20;
    }
    const auto instant = calendar.date(date->year, date->month, date->day, hour, minute);
    if (!instant) return std::nullopt;
    const auto first = day && time ? std::min(day->range.location, time->range.location)
                                   : (day ? day : time)->range.location;
    const auto last = day && time ? std::max(day->range.end(), time->range.end()) : (day ? day : time)->range.end();
    return ReminderTime::Phrase{*instant, TextRange{first, last - first}};
}

}  // namespace

std::optional<ReminderTime::Phrase> ReminderTime::firstPhrase(std::string_view text, Date now,
                                                              const TimeZone& zone) {
    const auto pieces = piecesOf(text);
    const GregorianCalendar calendar(zone);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const TimePiece& piece = pieces[i];
        const TimePiece* partner = nullptr;
        if (i + 1 < pieces.size() && pieces[i + 1].isDay != piece.isDay) {
            const auto& next = pieces[i + 1];
            const auto gap = text.substr(piece.range.end(), next.range.location - piece.range.end());
            if (joiner().isMatch(gap)) partner = &next;
        }
        const TimePiece* day = piece.isDay ? &piece : partner;
        const TimePiece* time = piece.isDay ? partner : &piece;
        if (auto phrase = resolve(day, time, calendar, now)) return phrase;
    }
    return std::nullopt;
}

std::optional<Date> ReminderTime::detect(std::string_view text, Date now, const TimeZone& zone) {
    const auto phrase = firstPhrase(text, now, zone);
    if (!phrase) return std::nullopt;
    if (phrase->date >= now.adding(-pastSlack)) return phrase->date;
    static constexpr std::array<std::string_view, 24> namesADay{
        "tomorrow", "today", "tonight", "monday", "tuesday", "wednesday", "thursday", "friday",
        "saturday", "sunday", "jan", "feb", "mar", "apr", "may", "jun",
        "jul", "aug", "sep", "oct", "nov", "dec", "/", "-"};
    const auto matched = Text::lowercased(text.substr(phrase->range.location, phrase->range.length));
    for (const auto word : namesADay)
        if (matched.find(word) != std::string::npos) return std::nullopt;
    const auto shifted = phrase->date.adding(pastShift);
    if (shifted > now) return shifted;
    return std::nullopt;
}

std::optional<Date> ReminderTime::detect(std::string_view text, Date now) {
    return detect(text, now, TimeZone::current());
}

}  // namespace daxel::ui
