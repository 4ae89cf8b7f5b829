#include <gtest/gtest.h>

#include <algorithm>

#include "DaxelRetrieval/Evidence/TextMatcher.hpp"
#include "DaxelRetrieval/Query/StopWords.hpp"
#include "DaxelRetrieval/Query/TextTokenizer.hpp"

namespace daxel {
namespace {

using Words = std::vector<std::string>;

Words normalizedOf(const std::vector<QueryToken>& tokens) {
    Words out;
    for (const auto& t : tokens) out.push_back(t.normalized);
    return out;
}

TEST(TextTokenizer, CutsAtEverySeparatorAndFoldsEachWord) {
    struct Case {
        const char* text;
        Words normalized;
    } cases[] = {
        {"", {}},
        {"  ,.;!? -- ", {}},
        {"What's new with Zoë?", {"what", "s", "new", "with", "zoe"}},
        {"Q3 2fa mp3", {"q3", "2fa", "mp3"}},
        {"1:1 e-mail foo_bar 2024-05-01", {"1", "1", "e", "mail", "foo", "bar", "2024", "05", "01"}},
        {"caf\u0065\u0301 au lait", {"cafe", "au", "lait"}},  // a combining accent stays in its word
        {"ÉCOLE Ñandú Straße", {"ecole", "nandu", "strasse"}},
        {"Ελληνικά кириллица 東京都庁", {"ελληνικα", "кириллица", "東京都庁"}},
        {"fun🎉times", {"fun", "times"}},
        {"\xff" "abc\xfe" "def", {"abc", "def"}},  // ill-formed bytes separate like symbols
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto tokens = TextTokenizer::tokenize(c.text);
        EXPECT_EQ(normalizedOf(tokens), c.normalized);
        for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].index, static_cast<int64_t>(i));
    }
}

TEST(TextTokenizer, KeepsTheOriginalTextOfEachWord) {
    const auto tokens = TextTokenizer::tokenize("What's new with Zoë?");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].original, "What");
    EXPECT_EQ(tokens[4].original, "Zoë");
    EXPECT_EQ(tokens[4], (QueryToken{"zoe", "Zoë", 4}));
    EXPECT_EQ(TextTokenizer::tokenize("cafe\u0301")[0].original, "cafe\u0301");
}

TEST(TextTokenizer, NumericAndCapitalisedTokens) {
    struct Case {
        const char* word;
        bool numeric, capitalized;
    } cases[] = {
        {"iPhone", false, false}, {"Élodie", false, true}, {"42", true, false},    {"4a", false, false},
        {"\u0663\u0664", true, false},                      // Arabic-Indic digits
        {"ACME", false, true},   {"Acme", false, true},     {"acme", false, false}, {"\u01C5ungla", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const auto tokens = TextTokenizer::tokenize(c.word);
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(tokens[0].isNumeric(), c.numeric);
        EXPECT_EQ(tokens[0].isCapitalized(), c.capitalized);
    }
    EXPECT_FALSE(QueryToken{}.isNumeric());
    EXPECT_FALSE(QueryToken{}.isCapitalized());
}

TEST(TextTokenizer, FoldsWholeTextsAndBuildsPhrasesAndWordSets) {
    EXPECT_EQ(TextTokenizer::fold("ÉCOLE"), "ecole");
    EXPECT_EQ(TextTokenizer::fold("New  York"), "new  york");
    EXPECT_EQ(TextTokenizer::fold("ecole"), "ecole");
    EXPECT_EQ(TextTokenizer::normalizedPhrase("  Café—Roma! "), "cafe roma");
    EXPECT_EQ(TextTokenizer::normalizedPhrase("?!"), "");
    EXPECT_EQ(TextMatcher::wordSet("Dana met dana, DANA."), (std::unordered_set<std::string>{"dana", "met"}));
    EXPECT_TRUE(TextMatcher::wordSet(" - ").empty());
}

TEST(StopWords, HoldsTheFixedEnglishList) {
    const auto& words = StopWords::english();
    EXPECT_EQ(words.size(), 212u);
    for (const char* w : {"can", "again", "whats", "ll", "overview", "summarise", "remember"})
        EXPECT_TRUE(words.contains(w)) << w;
    for (const char* w : {"project", "meeting", "decided", "Can"}) EXPECT_FALSE(words.contains(w)) << w;
    EXPECT_TRUE(std::all_of(words.begin(), words.end(),
                            [](const std::string& w) { return TextTokenizer::fold(w) == w; }));
}

}  // namespace
}  // namespace daxel
