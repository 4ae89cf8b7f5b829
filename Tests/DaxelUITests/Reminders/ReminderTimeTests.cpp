// Due times read from typed reminder text, at a fixed instant in a fixed zone.

#include "DaxelUI/Reminders/ReminderTime.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace daxel;
using namespace daxel::ui;

namespace {

const TimeZone berlin{"Europe/Berlin"};
const GregorianCalendar calendar(berlin);

Date at(int year, int month, int day, int hour, int minute) { return *calendar.date(year, month, day, hour, minute); }

// Wednesday 14 January 2026, 15:00 in Berlin.
const Date now = at(2026, 1, 14, 15, 0);

struct DetectCase {
    const char* text;
    std::optional<Date> expected;
};

TEST(ReminderTimeDetect, readsClockTimesDaysWeekdaysAndDates) {
    const DetectCase cases[] = {
        {"call Noor tomorrow 5pm", at(2026, 1, 15, 17, 0)},
        {"call Noor 5pm tomorrow", at(2026, 1, 15, 17, 0)},
        {"standup at 17:30", at(2026, 1, 14, 17, 30)},
        {"pay rent at 9", at(2026, 1, 15, 9, 0)},  // 9:00 has passed today: the same time tomorrow
        {"ring back at 4:15 p.m.", at(2026, 1, 14, 16, 15)},
        {"pizza tonight", at(2026, 1, 14, 20, 0)},
        {"movie tonight at 9", at(2026, 1, 14, 21, 0)},
        {"tomorrow: buy milk", at(2026, 1, 15, 9, 0)},
        {"today at 6pm gym", at(2026, 1, 14, 18, 0)},
        {"review on friday at 10am", at(2026, 1, 16, 10, 0)},
        {"lunch next wednesday at noon", at(2026, 1, 21, 12, 0)},
        {"next wednesday: lunch", at(2026, 1, 21, 9, 0)},  // a day alone reads as 9:00
        {"Dentist March 3rd at 2pm", at(2026, 3, 3, 14, 0)},
        {"visa renewal 3 Feb", at(2026, 2, 3, 9, 0)},
        {"taxes Jan 5", at(2027, 1, 5, 9, 0)},  // already past this year: the next one
        {"party on 2/14 at 8pm", at(2026, 2, 14, 20, 0)},
        {"deadline 2026-03-01", at(2026, 3, 1, 9, 0)},
        {"midnight snack at midnight", at(2026, 1, 15, 0, 0)},
        {"nothing to see here", std::nullopt},
        {"version 2 of 3", std::nullopt},
        {"February 30 at 10am", at(2026, 1, 15, 10, 0)},  // no such day: the time alone counts
    };
    for (const auto& c : cases) EXPECT_EQ(ReminderTime::detect(c.text, now, berlin), c.expected) << c.text;
}

TEST(ReminderTimeDetect, aPastMatchMovesADayOnlyWhenItIsAClockTime) {
    // Each first phrase lies an hour or more in the past.
    const DetectCase cases[] = {
        {"at 2pm", at(2026, 1, 15, 14, 0)},
        {"14:00 sync", at(2026, 1, 15, 14, 0)},
        {"today at 2pm", std::nullopt},
        {"Jan 14 2026 at 2pm", std::nullopt},
        {"1/14/2026 at 2pm", std::nullopt},
        {"2026-01-14 at 2pm", std::nullopt},
        {"Jan 3, 2026", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReminderTime::detect(c.text, now, berlin), c.expected) << c.text;
}

TEST(ReminderTimeDetect, withinAMinuteOfNowTheTimeStandsAndOnlyTheFirstPhraseCounts) {
    const Date slightlyLater = at(2026, 1, 14, 15, 0).adding(30);
    EXPECT_EQ(ReminderTime::detect("at 3pm", slightlyLater, berlin), at(2026, 1, 14, 15, 0));
    EXPECT_EQ(ReminderTime::detect("at 3pm", now.adding(61), berlin), at(2026, 1, 15, 15, 0));
    // The first phrase is a past date: no due time, though a later phrase lies ahead.
    EXPECT_EQ(ReminderTime::detect("since Jan 3 2026, do it tomorrow at 5pm", now, berlin), std::nullopt);
}

TEST(ReminderTimeDetect, thePhraseKeepsItsPlaceInTheText) {
    const std::string text = "Call Noor — tomorrow at 5pm, please";
    const auto phrase = ReminderTime::firstPhrase(text, now, berlin);
    ASSERT_TRUE(phrase.has_value());
    EXPECT_EQ(text.substr(phrase->range.location, phrase->range.length), "tomorrow at 5pm");
    EXPECT_EQ(phrase->date, at(2026, 1, 15, 17, 0));
}

}  // namespace
