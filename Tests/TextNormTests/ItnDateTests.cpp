#include "TextNormTests/ItnTesting.hpp"
#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace {

using namespace textnorm::itn::en;
using textnorm::testing::expectTable;
using textnorm::testing::none;

TEST(ItnDate, WritesSpokenDates) {
    expectTable({
        // quarters and eras
        {"first quarter of twenty twenty", "Q1 2020"}, {"fourth quarter of nineteen ninety nine", "Q4 1999"},
        {"second quarter of banana", none},
        {"five hundred b c", "500BC"}, {"five hundred bc", "500BC"}, {"nineteen eighty four a d", "1984AD"},
        {"twenty one a d", "2001AD"}, {"two thousand and one ad", "2001AD"}, {"five hundredbc", none},
        // decades
        {"twenties", "20s"}, {"nineteen twenties", "1920s"}, {"twenty one twenties", "2120s"},
        {"the nineties", none}, {"nineteen eighties", "1980s"},
        // day of month
        {"the fifth of January", "5 January"}, {"the fifth of JANUARY", "5 JANUARY"},
        {"the first of may nineteen ninety", "1 may 1990"}, {"the fortieth of January", "40 January"},
        {"the twenty first of march two thousand and five", "21 march 2005"}, {"the fifth of banana", none},
        {"the fifth of january banana", none},
        // month with year, day and year
        {"January twenty twelve", "January 2012"}, {"January twenty twenty", "January 2020"},
        {"January nineteen hundred", "January 1900"}, {"january twenty one", "january 2001"},
        {"January fifth", "January 5"}, {"january fifth", "january 5"}, {"january twenty first", "january 21"},
        {"january twenty first twenty twelve", "january 21 2012"}, {"March third nineteen ninety nine", "March 3 1999"},
        {"May twenty", "May 20"}, {"January forty", none}, {"MARCH fifth", "MARCH 5"}, {"jan fifth", none},
        {"march fifth nineteen ninety", "march 5 1990"},
        // years alone
        {"nineteen eighty four", "1984"}, {"twenty twenty one", "2021"}, {"twenty twelve", "2012"},
        {"two thousand and five", "2005"}, {"two thousand", "2000"}, {"two thousand and", none},
        {"twenty twenty", none}, {"nineteen", none}, {"fifty", none}, {"nine hundred", none}, {"nineteen hundred", none},
        {"nineteen oh five", "1905"}, {"eleven fifty", "1150"}, {"", none}, {"hello world", none},
    }, date::parse);
}

TEST(ItnDate, SpokenYears) {
    const auto year = [](const char* text) -> std::optional<std::string> {
        const auto value = date::parse_year_number(text);
        if (!value) return std::nullopt;
        return words::decimal(*value);
    };
    expectTable({
        {"nineteen eighty four", "1984"}, {"nineteen oh five", "1905"}, {"nineteen o five", "1905"},
        {"twenty twelve", "2012"}, {"two thousand and five", "2005"}, {"two thousand and and five", "2005"},
        {"one thousand and five", "1005"}, {"nineteen hundred", "1900"}, {"fifty", none}, {"", none},
        {"nineteen oh banana", none},
        // a long digit run after the century is read, but a sum beyond 128 bits is none
        {"nineteen oh one seven zero one four one one eight three four six zero four six nine two three one seven three "
         "one six eight seven three zero three seven one five eight eight four one zero five seven two seven", none},
        {"two thousand one seven zero one four one one eight three four six zero four six nine two three one seven "
         "three one six eight seven three zero three seven one five eight eight four one zero five seven two seven", none},
        {"one thousand one seven zero one four one one eight three four six zero four six nine two three one seven "
         "three one six eight seven three zero three seven one five eight eight four one zero five seven two seven", none},
        {"two thousand one two three", "2123"},
    }, year);
    EXPECT_EQ(date::find_month("may"), "may");
    EXPECT_EQ(date::find_month("May"), std::nullopt);
}

TEST(ItnTime, WritesClockTimes) {
    expectTable({
        {"ten thirty", none}, {"ten thirty a m", "10:30 a.m."}, {"two thirty", "02:30"},
        // "oh" between an hour and a minute makes a time only beside a half of the day or a zone;
        // alone the words are digits ("room two oh five").
        {"ten oh five", none}, {"two oh five", none}, {"ten oh five a m", "10:05 a.m."}, {"two oh five p m", "02:05 p.m."},
        {"nine oh five g m t", "09:05 gmt"},
        {"two thirty p m", "02:30 p.m."}, {"eleven oh five a m", "11:05 a.m."}, {"two fifty nine", "02:59"},
        {"two fifty ten", none}, {"seven", none}, {"seven p m", "07:00 p.m."}, {"seven in the morning", "07:00 a.m."},
        {"seven in the evening", "07:00 p.m."}, {"three in the afternoon", "03:00 p.m."}, {"twenty five p m", none},
        {"two P M", "02:00 P.M."}, {"two p m", "02:00 p.m."}, {"two P m", "02:00 p.m."}, {"two PM", "02:00 P.M."},
        {"quarter to one", "12:45"}, {"quarter to five", "04:45"}, {"quarter past thirteen", "13:15"},
        {"half past seven in the evening", "07:30 p.m."}, {"half past banana", none},
        {"three o'clock", "03:00"}, {"three oclock", "03:00"}, {"ten to five", "04:50"},
        {"twenty minutes to six", "05:40"}, {"ten to six p m e s t", "05:50 p.m. est"},
        {"meet at ten to five p m", "meet at 04:50 p.m."}, {"Meet At ten to five P M", "Meet At 04:50 P.M."},
        {"meet at ten to five", none}, {"ten to five to six", none},
        {"five p m g m t", "05:00 p.m. gmt"}, {"five PM GMT", "05:00 P.M. GMT"}, {"fivegmt", "05:00 gmt"},
        {"five E S T", "05:00 EST"}, {"thirty gmt", none}, {"", none},
        // the zone is the end of the input by characters
        {"\xC4\xB0 five gmt", none},
    }, time::parse);
}

TEST(ItnTime, FormatTime) {
    EXPECT_EQ(time::format_time(2, 30, "p.m.", "est"), "02:30 p.m. est");
    EXPECT_EQ(time::format_time(-1, 5, "", ""), "-1:05");
    EXPECT_EQ(time::format_time(13, 0, "", "gmt"), "13:00 gmt");
}

}  // namespace
