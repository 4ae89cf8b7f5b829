#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TegloAudio/Shared/ASRConstants.hpp"
#include "TegloAudio/Shared/StringUtils.hpp"
#include "TegloAudio/Shared/TokenLanguageFilter.hpp"

namespace teglo {
namespace {

const std::string mark = "\u2581";

TEST(ASRConstants, DerivedCounts) {
    const std::pair<int, int> frames[] = {{0, 0}, {1, 1}, {1280, 1}, {1281, 2}, {2560, 2}, {240000, 188}};
    for (auto [samples, expected] : frames) EXPECT_EQ(ASRConstants::calculateEncoderFrames(samples), expected) << samples;
    EXPECT_EQ(ASRConstants::minimumRequiredSamples(16000), 4800);
    EXPECT_EQ(ASRConstants::minimumRequiredSamples(44100), 13230);
    EXPECT_EQ(ASRConstants::samplesPerEncoderFrame, ASRConstants::melHopSize * ASRConstants::encoderSubsampling);
    EXPECT_EQ(ASRConstants::punctuationTokens(), (std::vector<int>{7883, 7956, 8020}));
}

TEST(ASRConstants, PunctuationIdsOfAVocabulary) {
    const std::unordered_map<int, std::string> vocabulary{
        {1, mark + "."}, {2, "?"}, {3, mark + "hello"}, {4, " !"}, {5, "\u3002"},
        {6, mark + mark + "."}, {7, ".."}, {8, "\uFF01"}, {9, "\uFF1F"}, {10, ""},
    };
    EXPECT_EQ(ASRConstants::punctuationTokenIds(vocabulary), (std::set<int>{1, 2, 4, 5, 8, 9}));
}

TEST(TokenLanguageFilter, ScriptMatches) {
    struct Case {
        std::string text;
        Script script;
        bool matches;
    };
    const Case cases[] = {
        {"привет", Script::cyrillic, true}, {"hello", Script::cyrillic, false}, {"123,", Script::cyrillic, true},
        {"café", Script::latin, true},      {"\u0190", Script::latin, true},    {"мир", Script::latin, false},
        {"καλη", Script::greek, true},      {"a", Script::greek, false},        {"", Script::greek, true},
        {mark, Script::latin, false},       {mark, Script::cyrillic, false},    {mark, Script::greek, false},
        {"tab\there", Script::latin, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TokenLanguageFilter::matches(c.text, c.script), c.matches) << c.text;
    EXPECT_EQ(script(Language::serbian), Script::cyrillic);
    EXPECT_EQ(script(Language::greek), Script::greek);
    EXPECT_EQ(script(Language::bosnian), Script::latin);
    EXPECT_EQ(daxel::parseEnum<Language>("uk"), Language::ukrainian);
    EXPECT_FALSE(daxel::parseEnum<Language>("zz"));
    EXPECT_EQ(daxel::allCases<Language>().size(), 28u);
}

TEST(TokenLanguageFilter, TopKKeepsThePreferredScriptWithASoftmaxOverTheCandidates) {
    const std::unordered_map<int, std::string> vocabulary{
        {10, mark + "мир"}, {11, mark + "hello"}, {12, mark + "da"}, {13, mark}, {14, "καλη"}};
    const std::vector<int> ids{10, 11, 12};
    const std::vector<float> logits{2.0f, 5.0f, 1.0f};

    auto latin = TokenLanguageFilter::filterTopK(ids, logits, vocabulary, Script::latin);
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->tokenId, 11);
    EXPECT_NEAR(latin->probability, 0.9362f, 1e-4);
    auto cyrillic = TokenLanguageFilter::filterTopK(ids, logits, vocabulary, Script::cyrillic);
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(cyrillic->tokenId, 10);
    EXPECT_NEAR(cyrillic->probability, 0.0466f, 1e-4);

    struct Case {
        std::vector<int> ids;
        std::vector<float> logits;
        Script script;
        std::optional<int> chosen;
    };
    const Case cases[] = {
        {{}, {}, Script::latin, std::nullopt},
        {{10, 14}, {1, 2}, Script::latin, std::nullopt},     // nothing in the script
        {{99, 11}, {9, 1}, Script::latin, 11},               // unknown ids are skipped
        {{13, 10}, {0, 3}, Script::latin, 13},               // a bare word-start mark always fits
        {{11, 12}, {2, 2}, Script::latin, 11},               // equal logits: the earlier wins
        {{11, 12, 10}, {1, 2}, Script::cyrillic, std::nullopt},  // cut to the shorter list
    };
    for (const auto& c : cases) {
        auto choice = TokenLanguageFilter::filterTopK(c.ids, c.logits, vocabulary, c.script);
        EXPECT_EQ(choice ? std::optional<int>(choice->tokenId) : std::nullopt, c.chosen);
    }
    auto infinite = TokenLanguageFilter::filterTopK({11}, {std::numeric_limits<float>::infinity()}, vocabulary, Script::latin);
    ASSERT_TRUE(infinite);
    EXPECT_EQ(infinite->probability, 0.0f);
}

TEST(StringUtils, LevenshteinDistance) {
    struct Case {
        std::string a, b;
        int distance;
    };
    const Case cases[] = {
        {"kitten", "sitting", 3}, {"flaw", "lawn", 2}, {"", "abc", 3}, {"abc", "", 3}, {"", "", 0},
        {"\u00E9", "e\u0301", 0}, {"\U0001F1E9\U0001F1EA", "x", 1}, {"caf\u00E9", "cafe\u0301s", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtils::levenshteinDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(StringUtils::levenshteinDistance(std::vector<int>{1, 2, 3}, std::vector<int>{1, 3}), 1);
}

}  // namespace
}  // namespace teglo
