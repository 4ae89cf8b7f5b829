#include <gtest/gtest.h>

#include <limits>

#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsEnglishNormalizer.hpp"

namespace teglo {
namespace luxtts_normalizer_tests {

namespace N = LuxTtsEnglishNormalizer;

TEST(LuxTtsEnglishNormalizer, WholeTexts) {
    struct Case { std::string input, expected; };
    const Case cases[] = {
        {"1,234 people", " twelve thirty-four  people"},
        {"1000000", " one million "},
        {"It costs $3.50 now", "It costs   three  dollars,  fifty  cents  now"},
        {"$0.01", "  one  cent "},
        {"$1", "  one  dollar "},
        {"$3.5", "  three  dollars,  five  cents "},   // the cents piece is a whole number
        {"$1.2.3", "  one  point  two . three  dollars "},   // three pieces: the amount stays digits
        {"$0", " zero dollars "},
        {"1/2 and 3/4 and 2/3", " one half  and  three quarters  and  two third "},
        {"5/2", " five halves "},
        {"50% off", " fifty  percent off"},
        {"3.14", " three  point  fourteen "},
        {"the 21st and 102nd", "the  twenty-first  and  one hundred second "},
        {"2street", " second reet"},
        {"in 1990 and 2005", "in  nineteen ninety  and  two thousand five "},
        {"1905", " nineteen oh five "},
        {"1100", " eleven hundred "},
        {"2000 3000 999", " two thousand   three thousand   nine hundred ninety-nine "},
        {"\u00A31,000", " one thousand  pounds"},
        {"Dr. Smith lives on St. James", "doctor. Smith lives on saint. James"},
        {"Co costs etc", "company costs et cetera"},
        {"MRS and mr", "misess and mister"},
        {"99999999999999999999", " zero "},
        {"99999999999999999999th", "  zero th "},
        {"Plain words, nothing else.", "Plain words, nothing else."},
        {"\uFF0C\u3002\uFF01\uFF1F\uFF1B\uFF1A\u3001\u2018\u201C\u201D\u2019", ",.!?;:,'\"\"'"},
        {"a\u22EFb\u00B7\u00B7\u00B7c\u30FB\u30FB\u30FBd...e", "a\u2026b\u2026c\u2026d\u2026e"},
        {"caf\u00E9 7", "caf\u00E9  seven "},
    };
    for (const auto& c : cases) EXPECT_EQ(N::normalize(c.input), c.expected) << c.input;
}

TEST(LuxTtsEnglishNormalizer, NumberWords) {
    struct Case { int64_t n; std::string cardinal, ordinal; };
    const Case cases[] = {
        {0, "zero", "zeroth"},
        {5, "five", "fifth"},
        {12, "twelve", "twelfth"},
        {20, "twenty", "twentieth"},
        {21, "twenty-one", "twenty-first"},
        {102, "one hundred two", "one hundred second"},
        {1234, "one thousand, two hundred thirty-four", "one thousand, two hundred thirty-fourth"},
        {1000000000000000, "one thousand trillion", "one thousand trillionth"},
        {-3, "minus three", "minus third"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(N::cardinalWords(c.n), c.cardinal);
        EXPECT_EQ(N::ordinalize(c.cardinal), c.ordinal);
    }
    EXPECT_EQ(N::cardinalWords(std::numeric_limits<int64_t>::min()).rfind("minus nine million, two hundred twenty-three thousand, three hundred seventy-two trillion, ", 0), 0u);
    EXPECT_EQ(N::ordinalWords("3rd"), "third");
    EXPECT_EQ(N::ordinalWords("abc"), "abc");
}

}  // namespace luxtts_normalizer_tests
}  // namespace teglo
