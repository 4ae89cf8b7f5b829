#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"
#include "tn/en/NumberWords.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnOrdinalWords, TheLastWordBecomesOrdinal) {
    const struct {
        const char* cardinal;
        const char* ordinal;
    } cases[] = {
        {"twenty one", "twenty first"},   {"one hundred", "one hundredth"},
        {"one hundred one", "one hundred first"}, {"zero", "zeroth"},
        {"one quadrillion", "one quadrillionth"}, {"twelve", "twelfth"},
        {"  twenty   two ", "twenty second"}, {"twenty\u3000one", "twenty first"}, {"", ""}, {"   ", "   "},
    };
    for (const auto& c : cases) EXPECT_EQ(cardinal_to_ordinal(c.cardinal), c.ordinal) << c.cardinal;
    EXPECT_EQ(number_to_ordinal_words(-5), "minus fifth");
    EXPECT_EQ(number_to_ordinal_words(1'000'000), "one millionth");
}

TEST(TnOrdinal, ReadsWrittenOrdinals) {
    const Pair cases[] = {
        {"1st", "first"},
        {"2nd", "second"},
        {"3rd", "third"},
        {"11th", "eleventh"},
        {"12th", "twelfth"},
        {"13th", "thirteenth"},
        {"21st", "twenty first"},
        {"22nd", "twenty second"},
        {"101st", "one hundred first"},
        {"112th", "one hundred twelfth"},
        {"1,000th", "one thousandth"},
        {"0th", "zeroth"},
        {"01st", "first"},
        {"1000000th", "one millionth"},
        {"1000000000000000th", "one quadrillionth"},
        // A suffix that does not suit the number is read as written.
        {"1th", "one th"},
        {"11st", "eleven st"},
        {"13rd", "thirteen rd"},
        {"123th", "one two three th"},
        {"st", std::nullopt},
        {"th", std::nullopt},
        {"1ST", std::nullopt},
        {"1St", std::nullopt},
        {"1 st", std::nullopt},
        {"+1st", std::nullopt},
        {"-1st", std::nullopt},
        {"1.5th", std::nullopt},
        {",th", std::nullopt},
        {"1", std::nullopt},
        {"99999999999999999999th", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ordinal::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnOrdinal, SentencesThroughTheFlatInterface) {
    EXPECT_EQ(taken(textnorm_tn_normalize_sentence("the 21st century")), "the twenty first century");
    EXPECT_EQ(taken(textnorm_tn_normalize("3rd")), "third");
}

}  // namespace
}  // namespace textnorm::tn::en
