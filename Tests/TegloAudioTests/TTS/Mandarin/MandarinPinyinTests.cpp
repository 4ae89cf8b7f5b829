#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPinyinNormalizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinToneSandhi.hpp"

namespace teglo {
namespace mandarin_pinyin_tests {

using Syllable = MandarinPinyinNormalizer::Syllable;

Syllable syl(const std::string& base, int tone) { return Syllable{base, tone, false, false}; }

TEST(MandarinPinyinNormalizer, ReadsToneMarksPrecomposedAndCombining) {
    struct Case { std::string input; std::string base; int tone; };
    const std::vector<Case> cases{
        {"zhōng", "zhong", 1}, {"lǜ", "lv", 4},   {"lü", "lv", 5},     {"ma", "ma", 5},
        {"ḿ", "m", 2},         {"Zhōng", "Zhong", 1}, {"zhong1", "zhong1", 5},
        {"zho\u0304ng", "zhong", 1},   // o + combining macron
        {"lu\u0308\u0300", "lv", 4},   // u + combining diaeresis + combining grave
        {"m\u0301", "m", 2},           {"ňg", "ng", 3},  {"xiǎo", "xiao", 3},
    };
    for (const auto& c : cases) {
        const Syllable s = MandarinPinyinNormalizer::normalize(c.input);
        EXPECT_EQ(s, syl(c.base, c.tone)) << c.input;
    }
}

TEST(MandarinPinyinNormalizer, ReadsDigitForm) {
    struct Case { std::string input; std::optional<Syllable> expected; };
    const std::vector<Case> cases{
        {"ZHONG1", syl("zhong", 1)}, {"lü4", syl("lv", 4)}, {"lv4", syl("lv", 4)}, {"zi5", syl("zi", 5)},
        {"zi0", std::nullopt},       {"zi6", std::nullopt}, {"zi", std::nullopt},  {"4", std::nullopt},
        {"zī1", std::nullopt},       {"zhong-1", std::nullopt}, {"", std::nullopt}, {"你好", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MandarinPinyinNormalizer::parseDigitForm(c.input), c.expected) << c.input;
}

TEST(MandarinBopomofoMap, EncodesSyllables) {
    struct Case { std::string base; int tone; bool erhua; std::optional<std::string> expected; };
    const std::vector<Case> cases{
        {"zhong", 1, false, "ㄓ中1"}, {"shi", 4, false, "ㄕ十4"}, {"zi", 4, false, "ㄗㄭ4"},
        {"xue", 2, false, "ㄒ月2"},   {"jun", 1, false, "ㄐ云1"}, {"liu", 2, false, "ㄌ又2"},
        {"hui", 4, false, "ㄏ为4"},   {"yi", 1, false, "ㄧ1"},    {"wen", 2, false, "文2"},
        {"er", 2, false, "ㄦ2"},      {"m", 2, false, "ㄇ2"},     {"hua", 1, true, "ㄏ穵ㄦ1"},
        {"n", 4, false, "ㄋ4"},       {"you", 3, false, "又3"},   {"ju", 4, false, "ㄐㄩ4"},
        {"ri", 4, false, "ㄖ十4"},    {"si", 1, false, "ㄙㄭ1"},  {"chi", 1, false, "ㄔ十1"},
        {"lve", 4, false, "ㄌ月4"},   {"qun", 2, false, "ㄑ云2"}, {"dun", 1, false, "ㄉ文1"},
        {"zhong", 0, false, "ㄓ中"},  {"zhong", 6, false, "ㄓ中"}, {"ma", 5, false, "ㄇㄚ5"},
        {"ng", 2, false, std::nullopt}, {"lue", 4, false, std::nullopt}, {"yo", 1, false, std::nullopt},
        {"", 1, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MandarinBopomofoMap::encode(c.base, c.tone, c.erhua), c.expected) << c.base << c.tone;
    }
}

TEST(MandarinBopomofoMap, PunctuationAndVocabulary) {
    const auto& punctuation = MandarinBopomofoMap::allowedPunctuation();
    EXPECT_EQ(punctuation.size(), 15u);
    for (const char* p : {"—", "…", "“", "”", " ", "\""}) EXPECT_TRUE(punctuation.contains(p)) << p;
    EXPECT_FALSE(punctuation.contains("，"));
    const auto& symbols = MandarinBopomofoMap::vocabularySymbols();
    EXPECT_EQ(symbols.size(), 79u);
    for (const char* s : {"ㄅ", "ㄭ", "十", "云", "5", "…"}) EXPECT_TRUE(symbols.contains(s)) << s;
    EXPECT_FALSE(symbols.contains("a"));
}

std::vector<int> tones(const std::vector<Syllable>& syllables) {
    std::vector<int> t;
    for (const auto& s : syllables) t.push_back(s.tone);
    return t;
}

std::vector<Syllable> run(const std::vector<std::pair<std::string, int>>& bases) {
    std::vector<Syllable> out;
    for (const auto& [base, tone] : bases) out.push_back(syl(base, tone));
    return out;
}

TEST(MandarinToneSandhi, PlainRun) {
    struct Case { std::vector<std::pair<std::string, int>> input; std::vector<int> expected; };
    const std::vector<Case> cases{
        {{{"yi", 1}, {"tian", 1}}, {4, 1}},
        {{{"yi", 1}, {"nian", 2}}, {4, 2}},
        {{{"yi", 1}, {"qi", 3}}, {4, 3}},
        {{{"yi", 1}, {"ge", 4}}, {2, 4}},
        {{{"di", 4}, {"yi", 1}}, {4, 1}},
        {{{"yi", 1}, {"ge", 5}}, {1, 5}},
        {{{"bu", 4}, {"yao", 4}}, {2, 4}},
        {{{"bu", 4}, {"hao", 3}}, {4, 3}},
        {{{"bu", 4}, {"lai", 2}}, {4, 2}},
        {{{"ni", 3}, {"hao", 3}, {"ma", 3}}, {2, 2, 3}},
        {{{"ni", 3}, {"hao", 3}, {"qu", 4}, {"ma", 3}}, {2, 3, 4, 3}},
        {{{"yi", 1}, {"bu", 4}, {"bu", 4}}, {2, 2, 4}},
    };
    for (const auto& c : cases) {
        auto s = run(c.input);
        MandarinToneSandhi::apply(s);
        EXPECT_EQ(tones(s), c.expected) << c.input.front().first << c.input.size();
    }
    auto one = run({{"yi", 1}});
    MandarinToneSandhi::apply(one);
    EXPECT_EQ(tones(one), std::vector<int>{1});
}

TEST(MandarinToneSandhiPOS, WordAware) {
    using W = MandarinToneSandhiPOS::WordRange;
    struct Case {
        std::vector<std::pair<std::string, int>> input;
        std::vector<W> words;
        std::vector<std::string> tags;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        {{{"shi", 4}, {"bu", 4}, {"shi", 4}}, {{0, 1}, {1, 2}, {2, 3}}, {"v", "d", "v"}, {4, 4, 4}},
        {{{"ta", 1}, {"bu", 4}, {"qu", 4}}, {{0, 1}, {1, 2}, {2, 3}}, {"r", "d", "v"}, {1, 2, 4}},
        {{{"bu", 4}, {"hao", 3}}, {{0, 1}, {1, 2}}, {"d", "a"}, {4, 3}},
        {{{"yi", 1}, {"ge", 4}}, {{0, 1}, {1, 2}}, {"m", "q"}, {1, 4}},
        {{{"yi", 1}, {"ge", 4}}, {{0, 1}, {1, 2}}, {"x", "q"}, {2, 4}},
        {{{"yi", 1}, {"ge", 4}}, {{1, 2}}, {"q"}, {2, 4}},
        {{{"zhan", 3}, {"lan", 3}, {"guan", 3}}, {{0, 2}, {2, 3}}, {"n", "n"}, {2, 2, 3}},
        {{{"lao", 3}, {"zhan", 3}, {"lan", 3}}, {{0, 1}, {1, 3}}, {"a", "n"}, {3, 2, 3}},
        {{{"ni", 3}, {"hao", 3}}, {{0, 0}, {0, 1}, {1, 2}}, {"x", "r", "a"}, {2, 3}},
        // No words: the 不/一 rules run as written; the third-tone step has nothing to work on.
        {{{"yi", 1}, {"ge", 4}, {"ni", 3}, {"hao", 3}}, {}, {}, {2, 4, 3, 3}},
    };
    for (const auto& c : cases) {
        auto s = run(c.input);
        MandarinToneSandhiPOS::apply(s, c.words, c.tags);
        EXPECT_EQ(tones(s), c.expected) << c.input.front().first << c.words.size();
    }
}

TEST(MandarinToneSandhiPOS, RejectsRangesOutsideTheSyllables) {
    auto s = run({{"ni", 3}, {"hao", 3}});
    EXPECT_THROW(MandarinToneSandhiPOS::apply(s, {{0, 3}}, {"x"}), std::invalid_argument);
    EXPECT_THROW(MandarinToneSandhiPOS::apply(s, {{2, 1}}, {"x"}), std::invalid_argument);
    EXPECT_THROW(MandarinToneSandhiPOS::apply(s, {{0, 2}}, {}), std::invalid_argument);
    EXPECT_EQ(tones(s), (std::vector<int>{3, 3}));
}

TEST(MandarinErhua, SuffixTest) {
    using V = std::vector<std::string_view>;
    struct Case { V word; V preceding; bool expected; };
    const std::vector<Case> cases{
        {{"儿"}, {"花"}, false},
        {{"小", "院", "儿"}, {}, true},
        {{"儿"}, {"小", "院"}, true},
        {{"儿"}, {"我", "小", "院"}, true},
        {{"哥", "儿"}, {}, true},
        {{"花", "兒"}, {}, false},
        {{"儿"}, {}, false},
        {{"婴", "幼", "儿"}, {}, false},
        {{"儿"}, {"的", "女"}, false},
        {{"儿"}, {"连", "体"}, false},
        {{"花"}, {}, false},
        {{}, {"花"}, false},
    };
    for (const auto& c : cases) {
        std::string label;
        for (auto p : c.preceding) label += p;
        label += "|";
        for (auto w : c.word) label += w;
        EXPECT_EQ(MandarinErhua::isSuffix(c.word, c.preceding), c.expected) << label;
    }
}

TEST(MandarinErhua, Merge) {
    auto marked = [](std::vector<Syllable> s, std::size_t i) { s[i].isErhuaSuffix = true; return s; };
    auto s = marked(run({{"hua", 1}, {"er", 2}}), 1);
    MandarinErhua::merge(s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Syllable{"hua", 1, true, false}));

    auto afterEr = marked(run({{"er", 2}, {"er", 2}}), 1);
    MandarinErhua::merge(afterEr);
    EXPECT_EQ(afterEr.size(), 2u);

    auto unmarked = run({{"hua", 1}, {"er", 2}});
    MandarinErhua::merge(unmarked);
    EXPECT_EQ(unmarked.size(), 2u);

    auto two = marked(marked(run({{"xiao", 3}, {"er", 2}, {"hua", 1}, {"er", 2}}), 1), 3);
    MandarinErhua::merge(two);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[0].erhua);
    EXPECT_TRUE(two[1].erhua);
}

}  // namespace mandarin_pinyin_tests
}  // namespace teglo
