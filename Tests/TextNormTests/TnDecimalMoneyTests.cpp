#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"
#include "tn/en/MoneyWords.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnDecimal, ReadsDecimalsAndScales) {
    const Pair cases[] = {
        {"3.14", "three point one four"},
        {"0.05", "zero point zero five"},
        {"-2.5", "minus two point five"},
        {".5", "point five"},
        {"-.5", "minus point five"},
        {"1.5 million", "one point five million"},
        {"1.5million", "one point five million"},
        {"1.5 billion", "one point five billion"},
        {"2.5 quintillion", "two point five quintillion"},
        {"5 million", "five million"},
        {"-3 billion", "minus three billion"},
        {"7 K", "seven K"},
        {"2.75 B", "two point seven five B"},
        {"0.12345678901234567890", "zero point one two three four five six seven eight nine zero one two three "
                                   "four five six seven eight nine zero"},
        {"2.75B", std::nullopt},
        {"1.5 k", std::nullopt},
        {"billion", std::nullopt},
        {"K", std::nullopt},
        {"5", std::nullopt},
        {"5.", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,234.5", std::nullopt},
        {"+1.5", std::nullopt},
        {"--1.5", std::nullopt},
        {"12345678901234567890.5", std::nullopt},
        {"99999999999999999999 million", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decimal::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnFraction, ReadsSimpleAndMixedFractions) {
    const Pair cases[] = {
        {"1/2", "one half"},
        {"3/4", "three quarters"},
        {"2/3", "two thirds"},
        {"1/5", "one fifth"},
        {"3/8", "three eighths"},
        {"5/1", "five over one"},
        {"1/100", "one one hundredth"},
        {"2/100", "two one hundredths"},
        {"1 1/2", "one and a half"},
        {"2 3/4", "two and three quarters"},
        {"1 1/3", "one and one third"},
        {"1 2/4", "one and two quarters"},
        {"-1 1/2", "minus one and a half"},
        {"1/4th", "one quarter"},
        {"1/3rd", "one third"},
        {"1/2ND", "one half"},
        {"3 / 4", "three quarters"},
        {"1 /2", "one half"},
        {"1/0", "one zeroth"},
        {"3/0", "three zeroths"},
        {"-1/2", "minus one halves"},
        {"1/-5", "one minus fifth"},
        {"1/2/3", std::nullopt},
        {"a/b", std::nullopt},
        {"x 1/2", std::nullopt},
        {"3", std::nullopt},
        {"1/", std::nullopt},
        {"1/4x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(fraction::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnMoney, AmountWordsPutAndOnlyBeforeTheLastGroup) {
    const struct {
        std::int64_t n;
        const char* words;
    } cases[] = {
        {0, "zero"},
        {-5, "minus five"},
        {105, "one hundred and five"},
        {2000, "two thousand"},
        {2005, "two thousand and five"},
        {2350, "two thousand three hundred and fifty"},
        {1'000'000, "one million"},
        {1'234'567, "one million two hundred thirty four thousand five hundred and sixty seven"},
    };
    for (const auto& c : cases) EXPECT_EQ(amount_words(c.n), c.words) << c.n;
}

TEST(TnMoney, ReadsAmounts) {
    const Pair cases[] = {
        {"$5", "five dollars"},
        {"$1", "one dollar"},
        {"$ 5", "five dollars"},
        {"$2,005", "two thousand and five dollars"},
        {"$5.50", "five dollars fifty cents"},
        {"$5.5", "five dollars fifty cents"},
        {"$5.500", "five dollars fifty cents"},
        {"$5.05", "five dollars five cents"},
        {"$3.07", "three dollars seven cents"},
        {"$0.99", "ninety nine cents"},
        {"$1.01", "one dollar one cent"},
        {"$0.00", "zero dollars"},
        {"$5.00", "five dollars"},
        {"$.50", "fifty cents"},
        {"$.", "zero dollars"},
        {"$12.345", "twelve point three four five dollars"},
        {"$5.005", "five point zero zero five dollars"},
        {"$1,000,000", "one million dollars"},
        {"$1M", "one million dollars"},
        {"$1 million", "one million dollars"},
        {"$1k", "one thousand dollars"},
        {"$5 million", "five million dollars"},
        {"$1.5m", "one point five million dollars"},
        {"\u20AC1.5m", "one point five million euros"},
        {"\u00A33.20", "three pounds twenty pence"},
        {"\u00A32.50", "two pounds fifty pence"},
        {"\u00A31.50", "one pound fifty pence"},
        {"\u00A30.01", "one penny"},
        {"\u00A5500", "five hundred yen"},
        {"\u00A51", "one yen"},
        {"\u20A92", "two won"},
        {"US$20", "twenty us dollars"},
        {"$15/hr", "fifteen dollars per hour"},
        {"$5 /hr", "five dollars per hour"},
        {"$1,200/mo", "one thousand two hundred dollars per month"},
        {"$30/d", "thirty dollars per day"},
        {"\u20AC2.5bn", std::nullopt},
        {"$1,000.5 million", std::nullopt},
        // Nothing after the point of a scaled amount: no "point" with nothing to say after it.
        {"$5. million", std::nullopt},
        {"$1.2.3m", "one point two three dollars"},
        {"$5/kg", std::nullopt},
        {"$5/HR", std::nullopt},
        {"$", std::nullopt},
        {"$ ", std::nullopt},
        // A sign after the amount is its currency, with or without white space between.
        {"5$", "five dollars"},
        {"20 \u20AC", "twenty euros"},
        {"1\u00A0$", "one dollar"},
        {"1,500.50 \u00A3", "one thousand five hundred pounds fifty pence"},
        {"US$ 5 $", std::nullopt},
        {"abc $", std::nullopt},
        {".5 $", std::nullopt},
        {"5\u00A2", "five cents"},
        {"1\u00A2", "one cent"},
        {"99 \u00A2", "ninety nine cents"},
        {"100\u00A2", std::nullopt},
        {"05\u00A2", std::nullopt},
        {"\u00A2", std::nullopt},
        {"-$5", std::nullopt},
        {"$-5", std::nullopt},
        {"$5 dollars", std::nullopt},
        {"$99999999999999999999", std::nullopt},
        {"5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(money::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnDecimalMoney, SentencesThroughTheFlatInterface) {
    EXPECT_EQ(taken(textnorm_tn_normalize_sentence("It costs $5.50 or 1.5 million and 3/4 of it")),
              "It costs five dollars fifty cents or one point five million and three quarters of it");
}

}  // namespace
}  // namespace textnorm::tn::en
