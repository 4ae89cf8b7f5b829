#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnMath, ReadsEquations) {
    const Pair cases[] = {
        {"2+2=4", "two plus two equals four"},
        {"x = 5", "x equals five"},
        {"3*4=12", "three times four equals twelve"},
        {"10/2=5", "ten divided by two equals five"},
        {"a-b=c", "a minus b equals c"},
        {"-1+1=0", "minus one plus one equals zero"},
        {"=", "equals"},
        {"2 = 2", "two equals two"},
        {"2==2", "two equals equals two"},
        {"1.5+1=2.5", std::nullopt},
        {"2^2=4", std::nullopt},
        {"x2=4", std::nullopt},
        {"2+2", std::nullopt},
        {"99999999999999999999=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(math::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnRange, ReadsRangesAndPairs) {
    const Pair cases[] = {
        {"mid-2020", "mid twenty twenty"},
        {"mid-1980s", "mid nineteen eighties"},
        {"mid-July", std::nullopt},
        {"mid-xyz", std::nullopt},
        {"2+3", "two plus three"},
        {"2 + ", std::nullopt},
        {"a+b", std::nullopt},
        {"2x4", "two x four"},
        {"2X4", std::nullopt},
        {"$5-$10", "five dollars to ten dollars"},
        {"$5-10", std::nullopt},
        {"9:00-17:00", "nine o'clock to seventeen o'clock"},
        {"9am-5pm", "nine AM to five PM"},
        {"5-10 km", "five to ten kilometers"},
        {"10-20%", "ten to twenty percent"},
        {"x-10 km", std::nullopt},
        {"1980s-1990s", "nineteen eighties to nineteen nineties"},
        {"'80s-'90s", "eighties to nineties"},
        {"1985s-1990s", std::nullopt},
        {"1990-1995", "nineteen ninety to nineteen ninety five"},
        {"1990-95", "nineteen ninety to ninety five"},
        // two short numbers are a score or a range; the parts of a telephone number keep " - "
        {"5-10", "five to ten"}, {"52-48", "fifty two to forty eight"}, {"220-210", "two hundred and twenty to two hundred and ten"},
        {"555-1234", "five hundred and fifty five - one thousand two hundred and thirty four"},
        {"1-2-3", std::nullopt},
        {"-5", std::nullopt},
        {"a-b", std::nullopt},
        {"5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(range::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnRoman, ReadsDivisionsAsCardinalsAndNamesAsOrdinals) {
    const Pair cases[] = {
        {"Chapter IV", "Chapter four"},
        {"section ix", "section nine"},
        {"Part I", "Part one"},
        {"Chapter V", "Chapter five"},
        {"CHAPTER IV", "CHAPTER four"},
        {"Chapter IIII", "Chapter four"},
        {"Part mmxxiv", "Part two thousand twenty four"},
        {"Article MCMXC", "Article one thousand nine hundred ninety"},
        {"Class IC", "Class ninety nine"},
        {"Paragraph VX", "Paragraph five"},
        {"Part IIIIIIV", "Part minus one"},
        {"Henry VIII", "Henry eighth"},
        {"Louis XIV", "Louis fourteenth"},
        {"Elizabeth II", "Elizabeth second"},
        {"Henry V", std::nullopt},
        {"HENRY VIII", std::nullopt},
        {"McDonald II", std::nullopt},
        {"World War II", std::nullopt},
        {"IV", std::nullopt},
        {"Chapter 4", std::nullopt},
        {"Chapter ", std::nullopt},
        {"I II", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(roman::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnMathRangeRoman, SentencesThroughTheFlatInterface) {
    const Pair cases[] = {
        {"Chapter IV costs $5.50", "Chapter four costs five dollars fifty cents"},
        // Three digits and four are a local telephone number, read as the grammars read it.
        {"call 555-1234 today", "call five five five, one two three four today"},
        {"we solved 2+2=4", "we solved two plus two equals four"},
        {"Henry VIII was king", "Henry eighth was king"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_tn_normalize_sentence(c.written)), c.spoken) << c.written;
    EXPECT_EQ(taken(textnorm_tn_normalize("555-1234")),
              "five hundred and fifty five - one thousand two hundred and thirty four");
}

}  // namespace
}  // namespace textnorm::tn::en
