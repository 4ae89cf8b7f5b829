#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"
#include "tn/en/DateWords.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnDateWords, Years) {
    const struct {
        std::uint32_t year;
        const char* spoken;
    } cases[] = {
        {0, "zero"},          {44, "forty four"},          {500, "five hundred"},
        {905, "nine oh five"}, {950, "nine fifty"},        {1984, "nineteen eighty four"},
        {1905, "nineteen oh five"}, {1900, "nineteen hundred"}, {2000, "two thousand"},
        {2005, "two thousand five"}, {2019, "twenty nineteen"}, {2105, "twenty one oh five"},
        {2100, "twenty one hundred"}, {3000, "three thousand"},
    };
    for (const auto& c : cases) EXPECT_EQ(verbalize_year(c.year), c.spoken) << c.year;
}

TEST(TnDateWords, DaysMonthsAndOrdinals) {
    EXPECT_EQ(parse_day("1stst"), 1u);
    EXPECT_EQ(parse_day(" 31 "), 31u);
    EXPECT_EQ(parse_day("32nd"), std::nullopt);
    EXPECT_EQ(parse_day("0"), std::nullopt);
    EXPECT_EQ(parse_day("st"), std::nullopt);
    EXPECT_EQ(parse_month(" Sept.. "), "september");
    EXPECT_EQ(parse_month("MAY"), "may");
    EXPECT_EQ(parse_month("janu"), std::nullopt);
    EXPECT_EQ(ordinal_word(21), "twenty first");
    EXPECT_EQ(ordinal_word(40), "fortyth");
    EXPECT_EQ(month_num_name(13), std::nullopt);
}

TEST(TnDate, ReadsWrittenDates) {
    const Pair cases[] = {
        // decades
        {"1980s", "nineteen eighties"},
        {"1980 s", "nineteen eighties"},
        {"2000s", "two thousands"},
        {"1900s", "nineteen hundreds"},
        {"80s", "eighties"},
        {"'80s", "eighties"},
        {"00s", std::nullopt},
        {"'s", std::nullopt},
        {"1985s", std::nullopt},
        {"1980's", std::nullopt},
        // dates with a month word
        {"January 5, 2020", "january fifth, twenty twenty"},
        {"Jan 5 2020", "january fifth twenty twenty"},
        {"January 5th, 2020", "january fifth, twenty twenty"},
        {"Dec 25, 2021", "december twenty fifth, twenty twenty one"},
        {"5 Jan 2020", "the fifth of january twenty twenty"},
        {"5 January 2020", "the fifth of january twenty twenty"},
        {"the 5 January", "the fifth of january"},
        {"the 5th of January", std::nullopt},
        {"Jan 32", std::nullopt},
        {"January 5, 20", std::nullopt},
        // numeric dates
        {"2020-01-05", "january fifth twenty twenty"},
        {"2020/01/05", "january fifth twenty twenty"},
        {"2020.01.05", "january fifth twenty twenty"},
        {"13/05/2020", "the thirteenth of may twenty twenty"},
        {"05/06/2020", "may sixth twenty twenty"},
        {"05/13/20", "may thirteenth twenty"},
        {"Jan/05/20", "january fifth twenty"},
        {"1/2/05", "january second zero five"},
        {"13/13/2020", std::nullopt},
        {"1/2/3", std::nullopt},
        // quarters and eras
        {"3Q2021", "the third quarter of twenty twenty one"},
        {"1Q 21", "the first quarter of twenty one"},
        {"Q1 2021", std::nullopt},
        {"5Q2021", std::nullopt},
        {"44 b.c.", "forty four BC"},
        {"500 B.C.", "five hundred BC"},
        {"1066 AD", "ten sixty six AD"},
        {"x44 BC", std::nullopt},
        // years alone
        {"1984", "nineteen eighty four"},
        {"2001", "two thousand one"},
        {"2000", std::nullopt},
        {"1900", std::nullopt},
        {"2100", std::nullopt},
        {"999", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(date::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnTime, ReadsWrittenTimes) {
    const Pair cases[] = {
        {"3:00", "three o'clock"},
        {"12:00", "twelve o'clock"},
        {"3:30", "three thirty"},
        {"3:05 pm", "three oh five PM"},
        {"3:00 am", "three AM"},
        {"3:00 EST", "three o'clock EST"},
        {"10:30 a.m. EST", "ten thirty AM EST"},
        {"10:30a.m.e.s.t", "ten thirty AM EST"},
        {"9:15 P.M", "nine fifteen PM"},
        {"7pm", "seven PM"},
        {"7 pm gmt", "seven PM GMT"},
        {"7.30pm", "seven thirty PM"},
        {"0:15", "zero fifteen"},
        {"13:45", "thirteen forty five"},
        {"2:30:05", "two hours thirty minutes and five seconds"},
        {"2:30:05 pm", "two hours thirty minutes and five seconds PM"},
        {"1:01:01", "one hour one minute and one second"},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"1:00:60", std::nullopt},
        {"7", std::nullopt},
        {"7 gmt", std::nullopt},
        {"24pm", std::nullopt},
        {"pm", std::nullopt},
        {"3:+5", std::nullopt},
        {"3:5:7:9", std::nullopt},
        {"3::5", std::nullopt},
        {"10.30", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(time::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnDateTime, SentencesThroughTheFlatInterface) {
    EXPECT_EQ(taken(textnorm_tn_normalize_sentence("We met on Dec 25, 2021 at 3:05 pm.")),
              "We met on december twenty fifth, twenty twenty one at three oh five PM.");
    EXPECT_EQ(taken(textnorm_tn_normalize("2020-01-05")), "january fifth twenty twenty");
}

}  // namespace
}  // namespace textnorm::tn::en
