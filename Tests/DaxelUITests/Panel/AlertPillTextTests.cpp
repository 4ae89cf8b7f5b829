// The live words of the dictation pill, its level bars and the snooze until tomorrow morning,
// over ICU calendars in fixed time zones.
#include "DaxelUI/Views/Daxel/AlertPillText.hpp"

#include <unicode/gregocal.h>
#include <unicode/simpletz.h>

#include <gtest/gtest.h>

#include <memory>

using namespace daxel;
using namespace daxel::ui;

namespace {

std::string repeated(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

/// 17 March 2026 at the given wall time in a zone that is UTC all year.
Date utcDay(int hour, int minute, int second) {
    return Date::fromUnixSeconds(1773705600.0 + hour * 3600 + minute * 60 + second);
}

}  // namespace

TEST(AlertPillText, theLiveTextShowsTheNewestWordsCutAtTheHead) {
    const std::string digits = "0123456789";
    struct Case {
        const char* name;
        std::string partial;
        std::optional<std::string> expected;
    };
    const std::string n48 = repeated(digits, 4) + "abcdefgh";
    const std::string n49 = n48 + "i";
    const std::string accented = repeated("e\u0301", 49);  // 49 characters, 98 code points
    const Case cases[] = {
        {"nothing yet", "", std::nullopt},
        {"48 shows whole", n48, n48},
        {"49 is cut", n49, "\u2026" + n49.substr(3)},
        {"characters, not bytes", accented, "\u2026" + repeated("e\u0301", 46)},
        {"under 49 accented", repeated("e\u0301", 48), repeated("e\u0301", 48)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AlertPillText::liveText(c.partial), c.expected);
    }
}

TEST(AlertPillText, barsFollowTheLevelByTheirWeights) {
    const auto silent = AlertPillText::barHeights(0);
    for (double h : silent) EXPECT_DOUBLE_EQ(h, 4);
    const auto full = AlertPillText::barHeights(1);
    const std::array<double, 5> expected{10.3, 15.2, 18, 13.8, 11};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(full[i], expected[i], 1e-9) << i;
        EXPECT_LE(full[i], 20) << "within the frame";
    }
}

TEST(AlertPillText, tomorrowMorningIsNineOnTheNextDay) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar utc(new icu::SimpleTimeZone(0, "UTC"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    struct Case {
        const char* name;
        Date now;
        double expected;
    };
    const Case cases[] = {
        {"08:30 is not this morning", utcDay(8, 30, 0), 24.5 * 3600},
        {"23:59:30", utcDay(23, 59, 30), 9 * 3600 + 30},
        {"09:00 sharp", utcDay(9, 0, 0), 24 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(AlertPillText::untilTomorrowMorning(c.now, utc), c.expected);
    }
}

TEST(AlertPillText, aSkippedNineTakesTheNextValidTime) {
    // Clocks go forward one hour at 09:00 wall time on 18 March 2026: 09:00 to 10:00 do not exist.
    UErrorCode status = U_ZERO_ERROR;
    auto* zone = new icu::SimpleTimeZone(0, "Jump", UCAL_MARCH, 18, 0, 9 * 3600 * 1000, UCAL_OCTOBER, 1, 0,
                                         9 * 3600 * 1000, status);
    ASSERT_TRUE(U_SUCCESS(status));
    icu::GregorianCalendar calendar(zone, status);
    ASSERT_TRUE(U_SUCCESS(status));
    // 17 March 08:30 standard time; the next valid time after the skipped 09:00 is 10:00 summer
    // time, the same instant as 09:00 standard time.
    EXPECT_DOUBLE_EQ(AlertPillText::untilTomorrowMorning(utcDay(8, 30, 0), calendar), 24.5 * 3600);
    // The zone is in effect: from 12:00 UTC on the 18th (13:00 summer time) to 09:00 summer time
    // on the 19th (08:00 UTC) is 20 hours.
    EXPECT_DOUBLE_EQ(AlertPillText::untilTomorrowMorning(utcDay(24 + 12, 0, 0), calendar), 20 * 3600);
}
