#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TextNormTests/TextNormTesting.hpp"
#include "tn/en/Classes.hpp"

namespace textnorm::tn::en {
namespace {

using textnorm::testing::Pair;
using textnorm::testing::taken;

TEST(TnWhitelist, ReadsAbbreviationsAndInitials) {
    const Pair cases[] = {
        {"Dr.", "doctor"},
        {" Dr ", "doctor"},
        {"e.g.", "for example"},
        {"approx.", "approximately"},
        {"tv", "TV"},
        {"401(k)", "four oh one k"},
        {"U.S.A.", "USA"},
        {"U.S.A", "USA"},
        {"U.S.", "US"},
        {"J. R. R.", "JRR"},
        {"A.B", "AB"},
        {"dr.", std::nullopt},
        {"DR.", std::nullopt},
        {"TV", std::nullopt},
        {"A.", std::nullopt},
        {"u.s.a.", std::nullopt},
        {"Ph.D.", std::nullopt},
        {"USA", std::nullopt},
        {"...", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(whitelist::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnWord, NamesSymbolsAndSpellsDigitRuns) {
    const Pair cases[] = {
        {"C#", "C hash"},
        {"AT&T", "AT and T"},
        {"R&D", "R and D"},
        {"a/b", "a slash b"},
        {"this/that", "this slash that"},
        {"covid19", "covid one nine"},
        {"iPhone15", "iPhone one five"},
        {"mp3", "mp three"},
        {"x2", "x two"},
        {"abc123", "abc one two three"},
        {"50%", "five zero percent"},
        {"\u00A92024", "copyright two zero two four"},
        {"#1", "number one"}, {"#12", "number twelve"},
        {"#", "hash"},
        {"$$", "dollar dollar"},
        {"Acme\u2122", "Acme trademark"},
        {"25\u00BA", "two five degree"},
        {"hello", std::nullopt},
        {"123", std::nullopt},
        {"ABC123", std::nullopt},
        {"and/or", std::nullopt},
        {"AND/OR", std::nullopt},
        {"e-mail", std::nullopt},
        {"don't", std::nullopt},
        {"caf\u00E9", std::nullopt},
        {"a b", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(word::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnTelephone, ReadsNumbersAndCodes) {
    const Pair cases[] = {
        {"ABC-123-XYZ", "ABC one hundred twenty three, XYZ"},
        {"AB-12-34", "AB twelve, thirty four"},
        {"1-800-FLOWERS", "one, eight hundred, FLOWERS"},
        {"A-1-B", "A one, B"},
        {"X-10-Y-20", "X ten, Y twenty"},
        {"ABC-007-X", "ABC seven, X"},
        {"(555) 123-4567", "five five five, one two three, four five six seven"},
        {"555.123.4567", "five five five, one two three, four five six seven"},
        {"+1 555 123 4567", "plus one, five five five, one two three, four five six seven"},
        {"1-800-555-1234", "one, eight oh oh, five five five, one two three four"},
        {"555-1234", "five five five, one two three four"},
        {"555+123 4567", "five five five one two three, four five six seven"},
        {"+44 (20) 7946-0958", "plus four four, two oh, seven nine four six, oh nine five eight"},
        {"ABC-123", std::nullopt},
        {"AB-CD-EF", std::nullopt},
        {"AB-12-CD-", std::nullopt},
        {"ABC-12A-3", std::nullopt},
        {"abc-123-def", std::nullopt},
        {"AB-99999999999999999999-CD", std::nullopt},
        {"555-123", std::nullopt},
        {"5551234567", std::nullopt},
        {"+5551234567", std::nullopt},
        {"555-123-4567 ext", std::nullopt},
        {"555\t123\t4567", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(telephone::parse(c.written), c.spoken) << '"' << c.written << '"';
}

TEST(TnWordsTelephone, SentencesThroughTheFlatInterface) {
    const Pair cases[] = {
        {"Dr. Smith uses C# at AT&T", "doctor Smith uses C hash at AT and T"},
        {"the U.S.A. team", "the USA team"},
        {"call 1-800-FLOWERS now", "call one, eight hundred, FLOWERS now"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_tn_normalize_sentence(c.written)), c.spoken) << c.written;
}

}  // namespace
}  // namespace textnorm::tn::en
