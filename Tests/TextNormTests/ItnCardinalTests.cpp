#include <random>
#include <string>

#include "TextNormTests/ItnTesting.hpp"
#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"

namespace {

using namespace textnorm::itn::en;
using textnorm::testing::expectTable;
using textnorm::testing::none;

std::optional<std::string> plain(const char* text) {
    const auto value = cardinal::words_to_number(text);
    if (!value) return std::nullopt;
    return textnorm::itn::en::words::decimal(*value);
}

std::optional<std::string> aviation(const char* text) {
    const auto value = cardinal::words_to_number_aviation(text);
    if (!value) return std::nullopt;
    return textnorm::itn::en::words::decimal(*value);
}

std::string repeated(const std::string& word, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += (i ? " " : "") + word;
    return out;
}

/// The spoken words of a digit string, one digit word per digit.
std::string digitWords(const std::string& digits) {
    static const char* const names[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    std::string out;
    for (const char c : digits) out += (out.empty() ? "" : " ") + std::string(names[c - '0']);
    return out;
}

TEST(ItnCardinal, ReadsSpokenNumbers) {
    expectTable({
        {"", none}, {"a", none}, {"and", none}, {"a and", none},
        {"five", "5"}, {"zero", "0"}, {"oh", none}, {"o", none},
        {"one hundred and five", "105"}, {"a hundred", "100"}, {"a thousand", "1000"},
        {"Two Thousand Twenty Four", "2024"}, {"  twenty   one  ", "21"}, {"twenty\t\none", "21"},
        {"twenty\u3000one", "21"}, {"\u2003five\u00A0", "5"},
        {"one oh one", "101"}, {"zero zero seven", "7"}, {"oh seven", "7"}, {"zero zero", "0"},
        {"one two three", "123"},
        // the year forms
        {"fifteen hundred", "1500"}, {"ninety hundred", "9000"}, {"twenty hundred", "2000"},
        {"ten hundred", "1000"}, {"nineteen hundred eighty four", "1984"},
        {"nineteen hundred oh five", "1905"}, {"nineteen hundred and five", "1905"},
        {"twenty hundred twenty", "2020"}, {"nineteen hundred thousand", "2900"},
        // the general reading adds runs of ones and tens
        {"twenty twenty four", "44"}, {"nineteen eighty four", "103"}, {"one twenty", "21"},
        {"one hundred twenty", "120"}, {"hundred", "100"}, {"thousand", "1000"},
        {"hundred thousand", "100000"}, {"two million three hundred thousand", "2300000"},
        {"two lakh", "200000"}, {"one crore", "10000000"}, {"five sextillion", "5000000000000000000000"},
        {"nine hundred ninety nine sextillion", "999000000000000000000000"},
        {"twenty banana", none}, {"banana", none}, {"minus five", none},
    }, plain);
}

// Which spans of more than four words a sentence reads as one number.
TEST(ItnCardinal, WholeNumbersOfManyWords) {
    struct Case {
        const char* text;
        bool whole;
    };
    const Case cases[] = {
        {"one hundred and twenty three", true}, {"Forty Two Thousand Three Hundred And Ten", true},
        {"a hundred and five", true}, {"nine eight seven six five", true}, {"oh seven", true},
        {"three million five hundred thousand", true},
        // no scale word and no digit run, or a word that is no number word
        {"twenty one twenty two twenty three", false}, {"two apples and one orange", false},
        // "and" joins the parts of a number; it neither begins nor ends one
        {"and one hundred", false}, {"one hundred and", false}, {"one hundred a", false},
        {"five", false}, {"", false}, {"\u0130 hundred", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cardinal::is_whole_number(c.text), c.whole) << c.text;
}

TEST(ItnCardinal, DigitSequencesAreExactToThe128BitLimit) {
    const std::string max = "170141183460469231731687303715884105727";  // 2^127 - 1, 39 digits
    const std::string beyond = "170141183460469231731687303715884105728";
    const std::string nines38(38, '9');
    expectTable({
        {digitWords(max).c_str(), max},
        {digitWords(beyond).c_str(), none},
        {digitWords(nines38).c_str(), nines38},
        {digitWords(std::string(40, '9')).c_str(), none},
        {digitWords("0" + nines38).c_str(), nines38},
    }, plain);
}

TEST(ItnCardinal, SumsAndProductsBeyondThe128BitRangeAreNoNumber) {
    // Nineteen hundreds make 10^38, which fits; twenty would be 10^40.
    EXPECT_EQ(plain(repeated("hundred", 19).c_str()), "1" + std::string(38, '0'));
    EXPECT_EQ(plain(repeated("hundred", 20).c_str()), none);
    EXPECT_EQ(plain(repeated("hundred", 40).c_str()), none);
    EXPECT_EQ(plain((repeated("hundred", 17) + " sextillion").c_str()), none);
    // 99 × 10^35 seventeen times fits; eighteen times leaves the range by the sum alone
    const std::string part = "ninety nine " + repeated("hundred", 16) + " thousand";
    EXPECT_EQ(plain(repeated(part, 17).c_str()), "1683" + std::string(35, '0'));
    EXPECT_EQ(plain(repeated(part, 18).c_str()), none);
}

TEST(ItnCardinal, AviationReadsRunsOfGroups) {
    expectTable({
        {"one two three", "123"}, {"one twenty three", "123"}, {"seven forty seven", "747"},
        {"nineteen ninety nine", "1999"}, {"twenty twenty", "2020"}, {"twenty twenty four", "2024"},
        {"ten four", "104"}, {"twenty zero", "200"}, {"one hundred", "100"}, {"twenty one", "21"},
        {"twenty oh five", none}, {"five", "5"}, {"", none}, {"two thousand five", "2005"},
    }, aviation);
}

TEST(ItnCardinal, SingleDigitCharIsExact) {
    EXPECT_EQ(cardinal::single_digit_char("oh"), '0');
    EXPECT_EQ(cardinal::single_digit_char("o"), '0');
    EXPECT_EQ(cardinal::single_digit_char("nine"), '9');
    EXPECT_EQ(cardinal::single_digit_char("One"), std::nullopt);
    EXPECT_EQ(cardinal::single_digit_char("ten"), std::nullopt);
}

TEST(ItnCardinal, TheClassWritesSignedDigits) {
    const auto parse = [](const char* text) { return cardinal::parse_with_reading(text, cardinal::words_to_number); };
    expectTable({
        {"twenty one", "21"}, {"  forty two  ", "42"}, {"minus five", "-5"}, {"negative twelve", "-12"},
        {"Minus Three", "-3"}, {"zero", "zero"}, {"Zero", "Zero"}, {"minus zero", "-0"},
        {"Twelve", "Twelve"}, {"TWELVE", "TWELVE"}, {"twelve", "12"}, {"Twelve hundred", "1200"},
        {"minus minus five", none}, {"hello", none}, {"", none},
    }, parse);
    const auto air = [](const char* text) { return cardinal::parse_with_reading(text, cardinal::words_to_number_aviation); };
    expectTable({{"seven forty seven", "747"}, {"minus twenty twenty", "-2020"}}, air);
}

// Spells a value the way the spoken form writes it with "and" ("one hundred and five").
std::string spelled(Int128 value) {
    static const char* const small[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
        "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const tensNames[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    static const char* const scaleNames[] = {"", "thousand", "million", "billion", "trillion", "quadrillion", "quintillion"};
    if (value == 0) return "zero";
    const auto chunk = [&](unsigned n) {
        std::string out;
        if (n >= 100) out = std::string(small[n / 100]) + " hundred" + (n % 100 ? " and " : "");
        n %= 100;
        if (n >= 20) out += std::string(tensNames[n / 10]) + (n % 10 ? std::string(" ") + small[n % 10] : "");
        else if (n > 0) out += small[n];
        return out;
    };
    std::string out;
    for (int scale = 6; scale >= 0; --scale) {
        Int128 unit = 1;
        for (int i = 0; i < scale; ++i) unit *= 1000;
        const auto part = static_cast<unsigned>((value / unit) % 1000);
        if (part == 0) continue;
        if (!out.empty()) out += ' ';
        out += chunk(part);
        if (scale > 0) out += std::string(" ") + scaleNames[scale];
    }
    return out;
}

TEST(ItnCardinal, SpelledNumbersReadBack) {
    for (unsigned long long value = 0; value <= 100000; ++value)
        ASSERT_EQ(plain(spelled(value).c_str()), std::to_string(value)) << spelled(value);
    // a fixed sample below 10^21
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<unsigned long long> high(0, 999999999999999999ULL);
    std::uniform_int_distribution<unsigned> low(0, 999);
    for (int i = 0; i < 20000; ++i) {
        const Int128 value = static_cast<Int128>(high(random)) * 1000 + low(random);
        ASSERT_EQ(plain(spelled(value).c_str()), textnorm::itn::en::words::decimal(value)) << spelled(value);
    }
}

}  // namespace
