#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnNumberWords, ChunksBelowTwoThousand) {
    const struct {
        std::uint32_t n;
        const char* words;
    } cases[] = {
        {0, ""},          {7, "seven"},           {19, "nineteen"},        {40, "forty"},
        {99, "ninety nine"}, {115, "one hundred fifteen"}, {300, "three hundred"},
        {1234, "twelve hundred thirty four"}, {1999, "nineteen hundred ninety nine"},
    };
    for (const auto& c : cases) EXPECT_EQ(chunk_to_words(c.n), c.words) << c.n;
}

TEST(TnNumberWords, PlainReadingHasNoAnd) {
    const struct {
        std::int64_t n;
        const char* words;
    } cases[] = {
        {0, "zero"},
        {21, "twenty one"},
        {105, "one hundred five"},
        {1'000'005, "one million five"},
        {2'300'000, "two million three hundred thousand"},
        {7'000'000'000, "seven billion"},
        {-21, "minus twenty one"},
        {std::numeric_limits<std::int64_t>::max(),
         "nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six "
         "billion eight hundred fifty four million seven hundred seventy five thousand eight hundred seven"},
        {std::numeric_limits<std::int64_t>::min(),
         "minus nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty "
         "six billion eight hundred fifty four million seven hundred seventy five thousand eight hundred eight"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_to_words(c.n), c.words) << c.n;
}

TEST(TnNumberWords, AndReadingPutsAndOnlyInTheLastGroup) {
    const struct {
        std::uint64_t n;
        const char* words;
    } cases[] = {
        {0, "zero"},
        {100, "one hundred"},
        {105, "one hundred and five"},
        {120, "one hundred and twenty"},
        {1005, "one thousand five"},
        {2105, "two thousand one hundred and five"},
        {123'456, "one hundred twenty three thousand four hundred and fifty six"},
        {1'000'000, "one million"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_to_words_and(c.n), c.words) << c.n;
    const UInt128 quintillion = 1'000'000'000'000'000'000ULL;
    EXPECT_EQ(number_to_words_and(1234 * quintillion), "twelve hundred thirty four quintillion");
    EXPECT_TRUE(fits_and_reading(2000 * quintillion - 1));
    EXPECT_FALSE(fits_and_reading(2000 * quintillion));
}

TEST(TnNumberWords, SpellDigitsSkipsEverythingButAsciiDigits) {
    EXPECT_EQ(spell_digits("0.75"), "zero seven five");
    EXPECT_EQ(spell_digits("1-2"), "one two");
    EXPECT_EQ(spell_digits(""), "");
    EXPECT_EQ(spell_digits("abc"), "");
    EXPECT_EQ(spell_digits("\xd9\xa3" "4"), "four");  // an Arabic-Indic three is no ASCII digit
}

TEST(TnCardinal, ReadsWrittenNumbers) {
    const Pair cases[] = {
        {"0", "zero"},
        {"00", "zero zero"},
        {"05", "zero five"},
        {"007", "zero zero seven"},
        {"-0", "minus zero"},
        {"-007", "minus seven"},
        {"1000", "one thousand"},
        {"1234", "one thousand two hundred and thirty four"},
        // A count of any length is a number; a leading zero, or more digits than the words
        // reach, makes a code said digit by digit.
        {"10000", "ten thousand"},
        {"12345", "twelve thousand three hundred and forty five"},
        {"15000", "fifteen thousand"},
        {"1234567", "one million two hundred thirty four thousand five hundred and sixty seven"},
        {"01234567", "zero one two three four five six seven"},
        {"10,000", "ten thousand"},
        {"12,345", "twelve thousand three hundred and forty five"},
        {"-12345", "minus twelve thousand three hundred and forty five"},
        {"100", "one hundred"},
        {"101", "one hundred and one"},
        {"1,100", "one thousand one hundred"},
        {"1,000,000", "one million"},
        {"999,999", "nine hundred ninety nine thousand nine hundred and ninety nine"},
        {"1,2,3", "one hundred and twenty three"},
        {",5", "five"},
        {"  42\t", "forty two"},
        {"340282366920938463463374607431768211455",
         "three four zero two eight two three six six nine two zero nine three eight four six three four six "
         "three three seven four six zero seven four three one seven six eight two one one four five five"},
        {"1,999,999,999,999,999,999,999",
         "nineteen hundred ninety nine quintillion nine hundred ninety nine quadrillion nine hundred ninety nine "
         "trillion nine hundred ninety nine billion nine hundred ninety nine million nine hundred ninety nine "
         "thousand nine hundred and ninety nine"},
        // From 2 × 10^21 the quintillion group leaves the word lists: no cardinal.
        {"2,000,000,000,000,000,000,000", std::nullopt},
        {"-2000000000000000000000", std::nullopt},
        // 2^128 with commas does not fit.
        {"340,282,366,920,938,463,463,374,607,431,768,211,456", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {",", std::nullopt},
        {",,", std::nullopt},
        {"--5", std::nullopt},
        {"12.5", std::nullopt},
        {"+5", std::nullopt},
        {"1 000", std::nullopt},
        {"five", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cardinal::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnCardinal, SentencesThroughTheFlatInterface) {
    const struct {
        const char* written;
        const char* spoken;
    } cases[] = {
        {"I have 120 apples", "I have one hundred and twenty apples"},
        {"It costs 15000 dollars", "It costs fifteen thousand dollars"},
        {"call 05 now", "call zero five now"},
        {"-3", "minus three"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(taken(textnorm_tn_normalize_sentence(c.written)), c.spoken) << c.written;
    }
    EXPECT_EQ(taken(textnorm_tn_normalize("1,234")), "one thousand two hundred and thirty four");
}

}  // namespace
}  // namespace textnorm::tn::en
