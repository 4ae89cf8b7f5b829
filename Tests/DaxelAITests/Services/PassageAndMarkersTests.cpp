// The excerpt window of long captured texts and the citation markers of answers.

#include <gtest/gtest.h>

#include "DaxelAI/Services/Recall/CitationMarkers.hpp"
#include "DaxelAI/Services/Recall/PassageWindow.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace passagetest {

std::string words(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += (out.empty() ? "" : " ") + ("w" + std::to_string(i));
    return out;
}

TEST(PassageWindow, ShortPassagesAndTinyLimitsComeBackWholeAndCollapsed) {
    EXPECT_EQ(PassageWindow::excerpt("  one\n\ttwo   three ", "", "", 13), "one two three");
    const std::string longText = words(0, 200);
    for (std::size_t limit : {0u, 1u, 2u}) EXPECT_EQ(PassageWindow::excerpt(longText, "", "", limit), longText);
}

TEST(PassageWindow, PlacesTheWindowAndCutsAtWords) {
    // 100 words "w0 w1 ..."; the budget is 40 - 2 = 38 characters, the lead 6.
    const std::string text = words(0, 100) + " pricing review notes " + words(100, 200);
    struct Case {
        const char* name;
        std::string snippet;
        std::string focus;
        std::string expected;
    };
    const Case cases[] = {
        {"anchored on the snippet, the lead before it", "\u00ABpricing\u00BB review notes", "",
         "\u2026w99 pricing review notes w100 w101\u2026"},
        {"the longest fragment anchors", "w3 \u2026 pricing review notes ... w5", "", "\u2026w99 pricing review notes w100 w101\u2026"},
        {"an 11-character fragment does not anchor; the question's terms do", "review note",
         "what did we say about the pricing", "\u2026w99 pricing review notes w100 w101\u2026"},
        {"filler and short words only: from the start", "", "what did you say", "w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11\u2026"},
        // The lead would start inside "pricing", so the window starts at the next word.
        {"a term of four letters hits longer words", "", "review", "\u2026reviewnotes w100 w101 w102 w103\u2026"},
        {"near the end the window is pulled back", "w198 w199", "w199 w198 w197", "\u2026w193 w194 w195 w196 w197 w198 w199"},
    };
    for (const auto& c : cases) {
        std::string passage = c.name == std::string("a term of four letters hits longer words")
                                  ? words(0, 100) + " pricing reviewnotes " + words(100, 200)
                                  : text;
        const std::string out = PassageWindow::excerpt(passage, c.snippet, c.focus, 40);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_LE(Text::graphemeCount(out), 40u) << c.name;
    }
}

TEST(PassageWindow, CountsAndMatchesWholeCharactersBeyondASCII) {
    const std::string passage = words(0, 50) + " \u00C7a CAF\u00C9 Meeting notes \U0001F44D\U0001F3FD " + words(50, 100);
    const std::string out = PassageWindow::excerpt(passage, "\u00ABcaf\u00E9\u00BB meeting notes", "", 40);
    EXPECT_EQ(out, "\u2026\u00C7a CAF\u00C9 Meeting notes \U0001F44D\U0001F3FD w50 w51 w52\u2026");
    EXPECT_LE(Text::graphemeCount(out), 40u);
}

TEST(PassageWindow, AStartInsideAWordWithoutASpaceAfterItStays) {
    const std::string unbroken = std::string(30, 'a') + std::string(60, 'b');
    EXPECT_EQ(PassageWindow::excerpt(unbroken, std::string(20, 'b'), "", 20), "\u2026" + std::string(18, 'b') + "\u2026");
}

TEST(CitationMarkers, ReadsNumbersInOrderWithoutRepeats) {
    EXPECT_EQ(CitationMarkers::numbers("See [2], [1, 2] and [3]"), (std::vector<int64_t>{2, 1, 3}));
    EXPECT_EQ(CitationMarkers::numbers("[1000] [ 1] [a] [4,\n5]"), std::vector<int64_t>{4});  // a line break is not trimmed
    EXPECT_TRUE(CitationMarkers::numbers("none here").empty());
}

struct MarkerCase {
    const char* text;
    const char* expected;
};

TEST(CitationMarkers, RemovesInvalidNumbersLastMarkerFirst) {
    const std::set<int64_t> valid{1, 2, 3};
    const MarkerCase cases[] = {
        {"The plan was approved [7].", "The plan was approved."},
        {"Both [1,3].", "Both [1, 3]."},
        {"Mixed [1, 9] and [9, 2] then [8].", "Mixed [1] and [2] then."},
        {"[0]Start", "Start"},
        {"[1000] and [ 1] stay", "[1000] and [ 1] stay"},
        {"Twice [2, 2]", "Twice [2, 2]"},
        {"Caf\u00e9 [5] [3]", "Caf\u00e9 [3]"},
    };
    for (const auto& c : cases) EXPECT_EQ(CitationMarkers::removingInvalid(c.text, valid), c.expected) << c.text;
}

TEST(CitationMarkers, RemovesTheMarkersThatADeletionForms) {
    const std::set<int64_t> valid{1, 2, 3, 4, 5};  // five evidence items
    const MarkerCase cases[] = {
        {"Ship [[9]9] and [1].", "Ship and [1]."},
        {"[12[9]]", ""},
        {"Deep [[[9]9]9] end", "Deep end"},
        {"[1[9]]", "[1]"},
        {"Kept [2, [7]3].", "Kept [2, 3]."},
        {"Two [[8]8] [[6]4]", "Two [4]"},
        {"Open [1 [9] and [2]", "Open [1 and [2]"},
        // A marker deleted from inside a list leaves neither its bracket nor its comma behind.
        {"Cut [[9], 9] here", "Cut here"},
        {"Cut [[9], 2].", "Cut [2]."},
        {"Tail [2, [9]].", "Tail [2]."},
        {"Only [[9], [8]] end", "Only end"},
        {"Text [a, [9]] and [[9], b]", "Text [a] and [b]"},
    };
    for (const auto& c : cases) {
        const std::string cleaned = CitationMarkers::removingInvalid(c.text, valid);
        EXPECT_EQ(cleaned, c.expected) << c.text;
        for (const int64_t n : CitationMarkers::numbers(cleaned)) EXPECT_TRUE(valid.contains(n)) << c.text;
    }
}

}  // namespace passagetest
}  // namespace daxel
