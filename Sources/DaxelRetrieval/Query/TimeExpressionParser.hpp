#pragma once
// The first English time expression of a tokenised question ("yesterday afternoon", "the last
// 3 days", "since march 5th"), read as a date interval relative to the moment of asking.
// Intervals that would reach into the future are cut at that moment.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelRetrieval/Query/TextTokenizer.hpp"

namespace daxel {

struct TimeExpression {
    DateInterval interval;
    std::string phrase;       ///< the covered words, joined by single spaces
    TokenRange tokenRange;    ///< a leading "since" included when it applied
    bool isSoft = false;      ///< "recently" and "lately": favour recent items, restrict nothing

    bool operator==(const TimeExpression&) const = default;
};
DAXEL_HASHABLE(TimeExpression, interval, phrase, tokenRange, isSoft)

class TimeExpressionParser {
public:
    /// Days, weeks, months and years are taken in the calendar's time zone, weeks beginning on
    /// its first weekday.
    explicit TimeExpressionParser(std::shared_ptr<const Calendar> calendar);

    /// The first expression in the tokens (their folded texts are compared), or none.
    std::optional<TimeExpression> parse(const std::vector<QueryToken>& tokens, Date now) const;

    const Calendar& calendar() const { return *calendar_; }

    /// Weekday names to their Gregorian numbers (1 Sunday ... 7 Saturday).
    static const std::unordered_map<std::string, int>& weekdays();
    /// Month names and abbreviations to month numbers (24 entries).
    static const std::unordered_map<std::string, int>& months();
    static const std::unordered_set<std::string>& partsOfDay();

private:
    struct Match {
        DateInterval interval;
        int64_t length = 0;
        bool soft = false;
    };
    using Words = std::vector<std::string>;

    std::optional<Match> match(const Words& words, std::size_t i, Date now) const;
    std::optional<Match> matchThis(const std::string* next, Date today, Date now) const;
    std::optional<Match> matchLast(const Words& words, std::size_t i, Date today, Date now) const;
    std::optional<Match> matchAgo(const Words& words, std::size_t i, Date today, Date now) const;
    std::optional<Match> matchCalendarDate(const Words& words, std::size_t i, Date today) const;

    /// `d` plus whole calendar days, or plain 86400-second days where the calendar has no date.
    Date plusDays(Date d, int64_t days) const;
    DateInterval day(Date d) const;
    static DateInterval partOfDay(const std::string& name, Date dayStart);
    std::optional<Date> previousWeekday(int weekday, Date before) const;
    std::optional<Date> nextWeekday(int weekday, Date onOrAfter) const;
    /// The calendar date of that day, never later than `today` when no year was given.
    std::optional<Date> calendarDate(std::optional<int32_t> year, int32_t month, int32_t day, Date today) const;

    std::shared_ptr<const Calendar> calendar_;
};

}  // namespace daxel
