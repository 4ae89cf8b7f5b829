#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TegloAudio/TTS/SSML/SayAsInterpreter.hpp"

namespace teglo {
namespace {

struct SayAsCase {
    const char* content;
    const char* kind;
    std::optional<const char*> format;
    const char* words;
};

void check(const SayAsCase (&cases)[], std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto& c = cases[i];
        const auto format = c.format ? std::optional<std::string_view>(*c.format) : std::nullopt;
        EXPECT_EQ(SayAsInterpreter::interpret(c.content, c.kind, format), c.words)
            << "'" << c.content << "' as " << c.kind;
    }
}

#define CHECK_CASES(cases) check(cases, std::size(cases))

TEST(SayAsInterpreterTest, NumbersAndTheirFallbacks) {
    const SayAsCase cases[] = {
        {"1234", "cardinal", {}, "one thousand two hundred thirty-four"},
        {" 21 ", " Cardinal ", {}, "twenty-one"},
        {"-7", "number", {}, "minus seven"},
        {"12-5", "cardinal", {}, "12-5"},
        {"1,000,000", "cardinal", {}, "one million"},
        {"12.5", "cardinal", {}, "one hundred twenty-five"},
        {"abc", "cardinal", {}, "abc"},
        {"٣", "cardinal", {}, "٣"},  // a numeric character that is no ASCII digit fails the parse
        {"99999999999999999999", "cardinal", {}, "99999999999999999999"},
        {"21", "ordinal", {}, "twenty-first"},
        {"40", "ordinal", {}, "fortieth"},
        {"100", "ordinal", {}, "one hundredth"},
        {"112", "ordinal", {}, "one hundred twelfth"},
        {"113", "ordinal", {}, "one hundred thirteenth"},
        {"111", "ordinal", {}, "one hundred eleventh"},
        {"22", "ordinal", {}, "twenty-second"},
        {"23", "ordinal", {}, "twenty-third"},
        {"35", "ordinal", {}, "thirty-fifth"},
        {"58", "ordinal", {}, "fifty-eighth"},
        {"99", "ordinal", {}, "ninety-ninth"},
        {"110", "ordinal", {}, "one hundred tenth"},
        {"0", "ordinal", {}, "zeroth"},
        {"3", "ordinal", {}, "third"},
        {"1000", "ordinal", {}, "one thousandth"},
        {"-21", "ordinal", {}, "twenty-first"},  // "-" is not kept for ordinals
        {"first", "ordinal", {}, "first"},
        {"2010", "year", {}, "twenty ten"},
        {"1905", "year", {}, "nineteen oh five"},
        {"2000", "year", {}, "two thousand"},
        {"3000", "year", {}, "thirty hundred"},
        {"1900", "year", {}, "nineteen hundred"},
        {"2007", "year", {}, "two thousand seven"},
        {"1984", "year", {}, "nineteen eighty-four"},
        {"999", "year", {}, "nine hundred ninety-nine"},
        {"10000", "year", {}, "ten thousand"},
        {" soon ", "year", {}, " soon "},
        {"0123", "digits", {}, "zero one two three"},
        {"a1-b2", "digits", {}, "one two"},
        {"none", "digits", {}, ""},
        {"(555) 123-4567", "telephone", {}, "five five five one two three four five six seven"},
        {"call", "telephone", {}, ""},
    };
    CHECK_CASES(cases);
}

TEST(SayAsInterpreterTest, DatesTimesAndDurations) {
    const SayAsCase cases[] = {
        {"3/15/2024", "date", {}, "March fifteenth twenty twenty-four"},
        {"2024-03-15", "date", "ymd", "twenty twenty-four March fifteenth"},
        {"2024-03-15", "date", {}, "2024-03-15"},
        {"15.3.2024", "date", "DMY", "fifteenth March twenty twenty-four"},
        {"3/4", "date", "md", "March fourth"},
        {"4/3", "date", "dm", "fourth March"},
        {"3/4", "date", "mdy", "3/4"},
        {"1999", "date", "y", "nineteen ninety-nine"},
        {"12", "date", "m", "December"},
        {"13", "date", "m", "13"},
        {"7", "date", "d", "seventh"},
        {"3/15/2024", "date", "other", "March fifteenth twenty twenty-four"},
        {"1/2/3/4", "date", "md", "January second"},
        {" someday ", "date", {}, "someday"},
        {"7:00", "time", {}, "seven o'clock"},
        {"3:05", "time", {}, "three oh five"},
        {"10:30", "time", {}, "ten thirty"},
        {"15:45", "time", {}, "fifteen forty-five"},
        {"12:00:59", "time", {}, "twelve o'clock"},
        {"7:", "time", {}, "7:"},
        {"noon", "time", {}, "noon"},
        {"5'30\"", "time", {}, "five minutes thirty seconds"},
        {"1'", "time", {}, "one minute"},
        {"1\"", "time", {}, "one second"},
        {"0'", "time", {}, "0'"},
        {"2'1:30", "time", {}, "two minutes"},  // a duration before a clock time
    };
    CHECK_CASES(cases);
}

TEST(SayAsInterpreterTest, FractionsSpellingAndUnknownKinds) {
    const SayAsCase cases[] = {
        {"3/4", "fraction", {}, "three quarters"},
        {"1/4", "fraction", {}, "one quarter"},
        {"1/2", "fraction", {}, "one half"},
        {"2/2", "fraction", {}, "two halves"},
        {"1/3", "fraction", {}, "one third"},
        {"3/8", "fraction", {}, "three eighths"},
        {"5/20", "fraction", {}, "five twentieths"},
        {"5/0", "fraction", {}, "5/0"},
        {"1 1/2", "fraction", {}, "one and one half"},
        {"1+1/2", "fraction", {}, "one and one half"},
        {"a/b", "fraction", {}, "a/b"},
        {"ab", "characters", {}, "a b"},
        {"a b", "spell-out", {}, "a   b"},
        {"né", "characters", {}, "n é"},
        {" $42 ", "currency", {}, " $42 "},
        {" x ", "", {}, " x "},
    };
    CHECK_CASES(cases);
}

}  // namespace
}  // namespace teglo
