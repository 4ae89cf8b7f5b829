#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"

namespace teglo {
namespace {

using Pieces = std::vector<std::string>;

TEST(PhonemeChunkerTest, CutsAfterTheLastBoundaryOfEachWindow) {
    const auto& marks = PhonemeChunker::defaultBoundaryPunctuation();
    struct Case {
        const char* name;
        const char* text;
        int maxLength;
        Pieces pieces;
    };
    const Case cases[] = {
        {"empty", "", 4, {}},
        {"only white space", " \n\t ", 2, {}},
        {"exactly the limit, trimmed", " abc ", 5, {"abc"}},
        {"a blank near the limit", "ab cd ef", 6, {"ab cd", "ef"}},
        {"no boundary: cut hard", "abcdefgh", 3, {"abc", "def", "gh"}},
        {"a comma at the window's second unit", "a,bcdefg", 4, {"a,", "bcde", "fg"}},
        {"the window's first unit is never looked at", ",abcdefg", 4, {",abc", "defg"}},
        {"a blank just past the window is not seen", "abcd efgh", 4, {"abcd", "efgh"}},
        {"punctuation nearer the limit wins", "a bc.defg", 5, {"a bc.", "defg"}},
        {"a blank nearer the limit wins", "a.bc defg", 5, {"a.bc", "defg"}},
        {"leading blanks are skipped", "   ab cd", 3, {"ab", "cd"}},
        {"the ellipsis and the em dash", "ab\u2026cd\u2014ef", 3, {"ab\u2026", "cd\u2014", "ef"}},
        {"line breaks are white space", "ab\ncd\nef", 4, {"ab", "cd", "ef"}},
    };
    for (const auto& c : cases) EXPECT_EQ(PhonemeChunker::chunk(c.text, c.maxLength, marks), c.pieces) << c.name;
    EXPECT_EQ(PhonemeChunker::chunk("ab,cd ef", 4, {}), (Pieces{"ab,c", "d ef"})) << "only blanks without marks";
}

TEST(PhonemeChunkerTest, UnitsAreCharactersOrScalars) {
    const std::string text = "e\u0301e\u0301e\u0301";  // three characters, six scalars
    EXPECT_EQ(PhonemeChunker::chunk(text, 3), (Pieces{text}));
    EXPECT_EQ(PhonemeChunker::chunk(text, 2), (Pieces{"e\u0301e\u0301", "e\u0301"}));
    EXPECT_EQ(PhonemeChunker::chunk(text, 3, PhonemeChunker::defaultBoundaryPunctuation(), true),
              (Pieces{"e\u0301e", "\u0301e\u0301"}))
        << "a combining mark may be cut from its letter";
}

TEST(PhonemeChunkerTest, PiecesOfLongPhonemeStringsStayWithinTheLimit) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += (i % 7 == 0 ? "ðə kˈæt, " : "ɹˈæn ");
    for (const int limit : {1, 2, 7, 50, 510}) {
        const auto pieces = PhonemeChunker::chunk(text, limit, PhonemeChunker::defaultBoundaryPunctuation(), true);
        std::string rejoined;
        for (const auto& piece : pieces) {
            EXPECT_FALSE(piece.empty());
            EXPECT_LE(daxel::Text::codePoints(piece).size(), static_cast<std::size_t>(limit));
            for (const char32_t c : daxel::Text::codePoints(piece))
                if (!daxel::Text::isWhiteSpace(c)) daxel::Text::appendCodePoint(rejoined, c);
        }
        std::string expected;
        for (const char32_t c : daxel::Text::codePoints(text))
            if (!daxel::Text::isWhiteSpace(c)) daxel::Text::appendCodePoint(expected, c);
        EXPECT_EQ(rejoined, expected) << "nothing but white space is lost at " << limit;
    }
}

TEST(PhonemeChunkerDeathTest, ALimitBelowOneStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(PhonemeChunker::chunk("abc", 0), "maxLength must be at least 1");
}

}  // namespace
}  // namespace teglo
