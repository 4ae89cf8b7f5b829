#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoiceText.hpp"

namespace daxel {
namespace {

using Words = std::vector<std::string>;

TEST(VoiceText, Words) {
    struct Case {
        const char* text;
        Words expected;
    } cases[] = {
        {"", {}},
        {"\u2014 \u2026 !", {}},
        {"\U0001F44D\U0001F389", {}},
        {"  hello   world ", {"hello", "world"}},
        {"'tis rock\u2019n\u2019roll, isn't it?", {"tis", "rock\u2019n\u2019roll", "isn't", "it"}},
        {"don't I'm", {"don't", "I'm"}},
        {"'quoted'", {"quoted"}},
        {"e-mail", {"e", "mail"}},
        {"3.5", {"3", "5"}},
        {"a/b", {"a", "b"}},
        {"'' \u2019'", {}},
        {"\u00BD cup", {"\u00BD", "cup"}},                      // numeric, not a digit
        {"caf\u0065\u0301 ok", {"caf\u0065\u0301", "ok"}},     // combining mark stays in its character
        {"\u0928\u092E\u0938\u094D\u0924\u0947 ji", {"\u0928\u092E\u0938\u094D\u0924\u0947", "ji"}},
    };
    for (const auto& c : cases) EXPECT_EQ(VoiceText::words(c.text), c.expected) << c.text;
    EXPECT_EQ(VoiceText::wordCount("  hello   world "), 2u);
}

TEST(VoiceText, CharactersAgreeWithTheBreakIterator) {
    for (const char* text : {"", "a\r\nb\n\r", "\r\r\n\n", "plain words.", "x\r", "e\u0301\U0001F44D\U0001F3FD\r\n"}) {
        EXPECT_EQ(VoiceText::characters(text), Text::graphemes(text)) << text;
        EXPECT_EQ(VoiceText::characterCount(text), Text::graphemeCount(text)) << text;
    }
}

TEST(VoiceText, LowercasedAndNormalized) {
    EXPECT_EQ(VoiceText::lowercasedWords("Hi THERE"), (Words{"hi", "there"}));
    EXPECT_EQ(VoiceText::normalized("Hi,  THERE!"), "hi there");
    EXPECT_EQ(VoiceText::wordSet("a A b a"), (VoiceText::WordSet{"a", "b"}));
    EXPECT_EQ(VoiceText::normalized(""), "");
}

TEST(VoiceText, Sentences) {
    struct Case {
        const char* text;
        Words expected;
    } cases[] = {
        {"Hi!! How are you?", {"Hi", "How are you"}},
        {"Costs 3.5 now", {"Costs 3", "5 now"}},
        {"...", {}},
        {"Hello. How are you?\nFine", {"Hello", "How are you", "Fine"}},
        {"version 2.x is out", {"version 2.x is out"}},
        {"e.g. this", {"e", "g", "this"}},
        {"2.", {"2"}},                       // no next character
        {"2 .x", {"2", "x"}},                // last character is a space, not numeric
        {"a\r\nb\u2028c\u2026d", {"a", "b", "c", "d"}},
        {"\t one \t", {"one"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(VoiceText::sentences(c.text), c.expected) << c.text;
}

TEST(VoiceText, Emoji) {
    EXPECT_EQ(VoiceText::emoji("ok \U0001F44D\U0001F3FD \u2764\uFE0F \u00A9 1\uFE0F\u20E3"),
              (Words{"\U0001F44D\U0001F3FD", "\u2764\uFE0F"}));
    EXPECT_FALSE(VoiceText::containsEmoji("\u2122"));
    struct Case {
        const char* character;
        bool isEmoji;
    } cases[] = {
        {"\u2764", true},                       // emoji below U+1F000 without selector, not alphabetic
        {"\u2139", false},                      // alphabetic information sign alone
        {"\u2139\uFE0F", true},                 // ... with the emoji selector
        {"\u2122\uFE0F", false},                // trade mark never
        {"\u203C\uFE0F", false},                // double exclamation never
        {"#\uFE0F\u20E3", false},
        {"*", false},
        {"\u00AE\uFE0F", false},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", true},  // joined family, one character
        {"\U0001F1E9\U0001F1EA", true},         // flag
        {"a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(VoiceText::isEmojiCharacter(c.character), c.isEmoji) << c.character;
    EXPECT_EQ(VoiceText::emoji("\U0001F44D\U0001F44D x \U0001F468\u200D\U0001F469\u200D\U0001F467").size(), 3u);
}

TEST(VoiceText, Emoticons) {
    struct Case {
        const char* text;
        size_t count;
    } cases[] = {
        {":) hi :-( <3 xD", 4}, {"a:)", 0}, {":),", 1}, {"ok ;P!", 1}, {"=D", 1}, {"^_^", 1},
        {"sad :\\ face", 1},    {"xDD", 0}, {"time: 10:30", 0}, {":))) lol", 1}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VoiceText::emoticonCount(c.text), c.count) << c.text;
}

TEST(VoiceText, LetterShare) {
    EXPECT_DOUBLE_EQ(VoiceText::letterShare("\u043F\u0440\u0438\u0432\u0435\u0442", 0x0400, 0x04FF), 1);
    EXPECT_DOUBLE_EQ(VoiceText::letterShare("abc", 0x0400, 0x04FF), 0);
    EXPECT_DOUBLE_EQ(VoiceText::letterShare("123", 0x0400, 0x04FF), 0);
    EXPECT_DOUBLE_EQ(VoiceText::letterShare("", 0x0400, 0x04FF), 0);
    EXPECT_DOUBLE_EQ(VoiceText::letterShare("ab \u0434\u0430", 0x0400, 0x04FF), 0.5);
}

TEST(VoiceText, Percentile) {
    std::vector<double> v{1, 2, 3, 10};
    EXPECT_DOUBLE_EQ(VoiceText::percentile(v, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(VoiceText::percentile(v, 0.1), 1.3);
    EXPECT_DOUBLE_EQ(VoiceText::percentile(v, 0), 1);
    EXPECT_DOUBLE_EQ(VoiceText::percentile(v, 1), 10);
    EXPECT_DOUBLE_EQ(VoiceText::percentile({}, 0.3), 0);
    EXPECT_DOUBLE_EQ(VoiceText::percentile({4}, 0.9), 4);
}

TEST(VoiceText, JaccardAndSimilarity) {
    EXPECT_DOUBLE_EQ(VoiceText::jaccard({}, {}), 1);
    EXPECT_DOUBLE_EQ(VoiceText::jaccard({"a"}, {}), 0);
    EXPECT_DOUBLE_EQ(VoiceText::jaccard({"a", "b", "c"}, {"b", "c", "d"}), 0.5);

    EXPECT_DOUBLE_EQ(VoiceText::similarity("", ""), 1);
    EXPECT_DOUBLE_EQ(VoiceText::similarity("", "x"), 0);
    EXPECT_DOUBLE_EQ(VoiceText::similarity("x", ""), 0);
    EXPECT_DOUBLE_EQ(VoiceText::similarity("Hello there", "hello THERE"), 1);
    EXPECT_DOUBLE_EQ(VoiceText::similarity("a b c d", "a c"), 2.0 * 2 / 6);
    EXPECT_DOUBLE_EQ(VoiceText::similarity("!!", "..."), 1);  // both without words
}

TEST(VoiceText, LongestCommonSubsequenceUsesTheFirst600Words) {
    EXPECT_EQ(VoiceText::longestCommonSubsequence({"a", "b", "c", "d"}, {"b", "d", "a"}), 2u);
    EXPECT_EQ(VoiceText::longestCommonSubsequence({}, {"a"}), 0u);
    Words longList(700, "w");
    EXPECT_EQ(VoiceText::longestCommonSubsequence(longList, longList), 600u);
    // Identical long texts are still equal word for word.
    EXPECT_DOUBLE_EQ(VoiceText::similarity(longList, longList), 1);
    Words other = longList;
    other.back() = "x";
    EXPECT_DOUBLE_EQ(VoiceText::similarity(longList, other), 2.0 * 600 / 1400);
}

}  // namespace
}  // namespace daxel
