#include <gtest/gtest.h>

#include <string>

#include "TegloAudio/TTS/Shared/EnglishTextNormalizer.hpp"
#include "TegloAudioTests/Support/ScriptedSpokenFormLibrary.hpp"

namespace teglo {
namespace {

using testing::ScriptedSpokenFormLibrary;
using Otherwise = ScriptedSpokenFormLibrary::Otherwise;

struct Case {
    const char* text;
    const char* normalized;
};

void expectAll(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(EnglishTextNormalizer::normalizeForFrontend(c.text), c.normalized) << c.text;
}

TEST(EnglishTextNormalizerTest, FallbackPassesWhenTheLibraryGivesBackItsInput) {
    ScriptedSpokenFormLibrary library;
    expectAll({
        {"3:05 PM", "three oh five p m"},
        {"3:30pm", "three thirty p m"},
        {"at 7:00 a.m. sharp", "at seven o'clock a m sharp"},
        {"12:45 a.m", "twelve forty five a m"},
        {"1:75 pm", "1:75 pm"},
        {"13:05 pm", "13:05 pm"},
        {"1990s", "nineteen nineties"},
        {"the '80s", "the eighties"},
        {"2000s", "two thousands"},
        {"1910s", "nineteen tens"},
        {"00s", "00s"},
        {"100s", "100s"},
        {"1995s", "1995s"},
        {"3.14", "three point one four"},
        {"3.14.15", "3.14.15"},
        {"21st", "twenty first"},
        {"22nd and 13th", "twenty second and thirteenth"},
        {"111th", "one hundred eleventh"},
        {"22th", "22th"},
        {"11st", "11st"},
        {"007", "zero zero seven"},
        {"1999", "nineteen ninety nine"},
        {"2024", "twenty twenty four"},
        {"2100", "two thousand one hundred"},
        {"999", "nine hundred ninety nine"},
        {"1,234", "1,234"},
        {"A4", "A4"},
        {"I have 3 cats", "I have three cats"},
        {"12345678901234567890123", "12345678901234567890123"},
        {"no numbers here", "no numbers here"},
    });
}

TEST(EnglishTextNormalizerTest, TheLibrarysGrammarsLeaveNoDigitToThePhonemizer) {
    // The library's own English grammars, not a scripted stand-in.
    const std::string spoken = EnglishTextNormalizer::normalizeForFrontend("On 21st May 2100 it cost $5.50 at 3:05 PM.");
    EXPECT_EQ(spoken, "On the twenty first of may twenty one hundred it cost five dollars fifty cents at three oh five PM.");
    EXPECT_EQ(spoken.find_first_of("0123456789"), std::string::npos) << spoken;
}

TEST(EnglishTextNormalizerTest, RomanListMarkersAreReadFirst) {
    ScriptedSpokenFormLibrary library;
    expectAll({
        {"iv) fourth item", "four) fourth item"},
        {"I. Introduction", "I. Introduction"},
        {"I. Introduction\nII. Methods", "one. Introduction\ntwo. Methods"},
        {"see (ix) below", "see (nine) below"},
        {"(xx) alone", "(xx) alone"},
        {"(xl) never", "(xl) never"},
        {"(i) first, (ii) second", "(one) first, (two) second"},
        {"a(iv) glued", "a(iv) glued"},
        {"(iv)b glued", "(iv)b glued"},
        {"note; iii. then", "note; three. then"},
        {"(XXXIX) big", "(XXXIX) big"},
        {"(XXXIX) and (II)", "(thirty nine) and (two)"},
        {"(iiii) not a numeral", "(iiii) not a numeral"},
    });
}

TEST(EnglishTextNormalizerTest, ALibraryResultThatDiffersEndsTheCall) {
    ScriptedSpokenFormLibrary library({{"I have 3 cats and 2 dogs", "I have three cats and 2 dogs"},
                                       {"(four) items: 5", "(four) items: five"}},
                                      Otherwise::null);
    expectAll({
        // The fallback passes do not run for what the library left alone.
        {"I have 3 cats and 2 dogs", "I have three cats and 2 dogs"},
        // The library sees the text after the Roman markers were read.
        {"(iv) items: 5", "(four) items: five"},
        // No result: the fallback passes run.
        {"only 4 left", "only four left"},
    });
    const auto calls = library.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], (std::pair<std::string, std::string>{"(four) items: 5", "en"}));
}

TEST(EnglishTextNormalizerTest, ATextHoldingNULNeverReachesTheLibrary) {
    ScriptedSpokenFormLibrary library({{"I have 3", "the library's words"}}, Otherwise::null);
    const std::string text("I have 3\0 cats 4", 16);
    EXPECT_EQ(EnglishTextNormalizer::normalizeForFrontend(text), std::string("I have three\0 cats four", 23));
    EXPECT_TRUE(library.calls().empty());
}

TEST(EnglishTextNormalizerTest, InitialismsReadByLetterNames) {
    EXPECT_EQ(EnglishInitialisms::letterNameOverrides(), (std::set<std::string, std::less<>>{"AI", "US"}));
}

}  // namespace
}  // namespace teglo

namespace teglo {
namespace {

TEST(EnglishTextNormalizerTest, WithTheLinkedLibraryNoDigitIsLeft) {
    const auto normalized = EnglishTextNormalizer::normalizeForFrontend("I have 3 cats");
    EXPECT_EQ(normalized.find_first_of("0123456789"), std::string::npos) << normalized;
    EXPECT_NE(normalized.find("cats"), std::string::npos) << normalized;
}

}  // namespace
}  // namespace teglo
