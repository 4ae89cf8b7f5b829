#include <gtest/gtest.h>

#include <cmath>

#include "../Support/ScopedEnvironment.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/Rescorer/VocabularyRescorer.hpp"

namespace teglo {
namespace {

using Rescorer = VocabularyRescorer;
using Form = VocabularyRescorer::NormalizedForm;
using Range = VocabularyRescorer::Range;

CustomVocabularyContext rescorerVocabulary(std::vector<CustomVocabularyTerm> terms) {
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

Rescorer plainRescorer(std::vector<CustomVocabularyTerm> terms = {}) {
    return Rescorer(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary(std::move(terms)), Rescorer::Config{}, nullptr);
}

TEST(VocabularyRescorerConfig, AdaptiveWeightTapersShortTermsAndRaisesLongOnes) {
    const float base = 4.5f;
    Rescorer::Config off;
    off.useAdaptiveThresholds = false;
    off.shortTermCbwTaperPivot = 4;
    for (int64_t n : {0, 1, 3, 6, 12}) EXPECT_EQ(off.adaptiveCbw(base, n), base) << n;

    const Rescorer::Config defaults;
    struct Row {
        int64_t tokens;
        float factor;
    } plain[] = {{0, 1}, {1, 1}, {3, 1}, {6, 1.3f}, {12, 1.6f}};
    for (const auto& row : plain) EXPECT_NEAR(defaults.adaptiveCbw(base, row.tokens), base * row.factor, 1e-5) << row.tokens;

    testing::ScopedEnvironment env;
    env.set("TEGLO_CBW_TAPER_PIVOT", "4");
    const auto tapered = Rescorer::Config::fromEnvironment();
    EXPECT_EQ(tapered.shortTermCbwTaperPivot, 4);
    Row rows[] = {{0, 1.0f / 16}, {1, 1.0f / 16}, {2, 1.0f / 4}, {3, 9.0f / 16}, {4, 1.0f + 0.3f * std::log2(4.0f / 3.0f)}};
    for (const auto& row : rows) EXPECT_NEAR(tapered.adaptiveCbw(base, row.tokens), base * row.factor, 1e-5) << row.tokens;
    EXPECT_NEAR(tapered.adaptiveCbw(1, 4), 1.1245f, 1e-4);
}

TEST(VocabularyRescorerConfig, EnvironmentOverridesOnlyWhatReadsCleanly) {
    struct Row {
        std::vector<std::pair<const char*, const char*>> variables;
        Rescorer::Config expected;
    };
    Rescorer::Config rescueOff;
    rescueOff.spotterRescueEnabled = false;
    Rescorer::Config floors;
    floors.spotterRescueMinSimilarity = 0.7f;
    floors.spotterRescueMultiWordMinSimilarity = 0.25f;
    floors.shortTermCbwTaperExponent = 3.0f;
    const Row rows[] = {
        {{}, {}},
        {{{"TEGLO_SPOTTER_RESCUE", "OFF"}}, rescueOff},
        {{{"TEGLO_SPOTTER_RESCUE", "maybe"}}, {}},
        {{{"TEGLO_CBW_TAPER_PIVOT", "2.5"}}, {}},
        {{{"TEGLO_SPOTTER_MIN_SIM", "0.7"}, {"TEGLO_SPOTTER_MIN_SIM_MULTI", "0.25"}, {"TEGLO_CBW_TAPER_EXP", "3"}}, floors},
        {{{"TEGLO_SPOTTER_MIN_SIM", " 0.7"}, {"TEGLO_CBW_TAPER_EXP", "x"}}, {}},
    };
    for (const auto& row : rows) {
        testing::ScopedEnvironment env;
        for (const char* name : {"TEGLO_SPOTTER_RESCUE", "TEGLO_CBW_TAPER_PIVOT", "TEGLO_SPOTTER_MIN_SIM",
                                 "TEGLO_SPOTTER_MIN_SIM_MULTI", "TEGLO_CBW_TAPER_EXP"})
            env.set(name, nullptr);
        for (const auto& [name, value] : row.variables) env.set(name, value);
        EXPECT_EQ(Rescorer::Config::fromEnvironment(), row.expected) << (row.variables.empty() ? "" : row.variables[0].second);
    }
}

TEST(VocabularyRescorer, CreateLoadsTheTokenizerOfTheFolder) {
    testing::TemporaryFolder folder("rescorer-tokenizer");
    testing::SyntheticCtcModels::writeVocabularyFiles(folder.path);
    const auto rescorer = Rescorer::create(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary({CustomVocabularyTerm("Marigold")}),
                                           Rescorer::Config{}, folder.path);
    ASSERT_TRUE(rescorer.ctcTokenizer());
    EXPECT_EQ(rescorer.ctcTokenizer()->encode("Marigold"), (std::vector<int64_t>{12, 14}));
    EXPECT_FALSE(rescorer.debugMode);
    EXPECT_FALSE(rescorer.useBKTree);
    EXPECT_FALSE(rescorer.bkTree());
    EXPECT_EQ(rescorer.bkTreeMaxDistance, 3);
    EXPECT_EQ(rescorer.spotter().blankId(), 16);

    testing::TemporaryFolder empty("rescorer-no-tokenizer");
    try {
        Rescorer::create(CtcKeywordSpotter(CtcModels{}, 16), rescorerVocabulary({}), Rescorer::Config{}, empty.path);
        ADD_FAILURE();
    } catch (const CtcTokenizer::Error& e) {
        EXPECT_EQ(e.kind(), CtcTokenizer::Error::Kind::tokenizerNotFound);
        EXPECT_EQ(std::string(e.what()), "tokenizer.json not found at " + empty.path.string());
    }
}

TEST(RescorerText, ComparisonFormsAndSimilarity) {
    const std::pair<const char*, const char*> forms[] = {
        {"  Hello,   World! ", "hello world"}, {"rock-n-roll", "rock-n-roll"}, {"don't", "don't"}, {"a.b", "ab"},
        {"it\u2019s", "its"},                   {"Tab\tand\nline\r", "tab and line"}, {"caf\u00C9 2", "caf\u00E9 2"},
        {"a , b", "a b"},                      {"", ""},                       {"!!", ""},
    };
    for (const auto& [text, form] : forms) EXPECT_EQ(Rescorer::normalizeForSimilarity(text), form) << text;

    struct Row {
        const char *a, *b;
        float similarity;
    } rows[] = {{"", "", 1.0f}, {"abc", "", 0.0f}, {"Kitten", "sitting", 1.0f - 3.0f / 7.0f}, {"ABC", "abc", 1.0f},
                {"e\u0301", "\u00E9", 1.0f}};
    for (const auto& row : rows) EXPECT_FLOAT_EQ(Rescorer::stringSimilarity(row.a, row.b), row.similarity) << row.a;
}

TEST(RescorerText, FormsOfATermPoolTheAliasesOfItsSpellings) {
    EXPECT_EQ(Rescorer::normalizedForms("Foo-Bar", {"foo-bar", "FB"}),
              (std::vector<Form>{{"foo-bar", 1, std::nullopt}, {"fb", 1, "FB"}}));
    EXPECT_EQ(Rescorer::normalizedForms("!!", {"New   York", "?"}), (std::vector<Form>{{"new york", 2, "New   York"}}));

    const CustomVocabularyTerm upper("Marigold", std::nullopt, std::vector<std::string>{"marry gold"});
    const CustomVocabularyTerm lower("marigold", std::nullopt, std::vector<std::string>{"mari gold"});
    const CustomVocabularyTerm other("Sunflower", std::nullopt, std::vector<std::string>{"sun flower", "Sun-Flower!"});
    const auto rescorer = plainRescorer({upper, other, lower});
    EXPECT_EQ(rescorer.buildNormalizedForms(upper),
              (std::vector<Form>{{"marigold", 1, std::nullopt}, {"marry gold", 2, "marry gold"}, {"mari gold", 2, "mari gold"}}));
    // A term outside the vocabulary has its own aliases only.
    EXPECT_EQ(rescorer.buildNormalizedForms(CustomVocabularyTerm("Lane")), (std::vector<Form>{{"lane", 1, std::nullopt}}));
    EXPECT_EQ(rescorer.buildVocabularyNormalizedSet(),
              (std::set<std::string>{"marigold", "marry gold", "mari gold", "sunflower", "sun flower", "sun-flower"}));
}

TEST(RescorerText, CapitalisationCarriesOverOnlyFromACapitalToALowerCaseLetter) {
    const auto rescorer = plainRescorer();
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"Berry", "orchard", "Orchard"}, {"berry", "orchard", "orchard"}, {"Berry", "3dmodel", "3dmodel"},
        {"", "orchard", "orchard"},      {"Berry", "", ""},               {"\u00C9lan", "\u00DFeta", "SSeta"},
        {"Berry", "Orchard", "Orchard"},
    };
    for (const auto& [original, replacement, expected] : rows)
        EXPECT_EQ(rescorer.preserveCapitalization(original, replacement), expected) << original << " " << replacement;
}

TEST(RescorerText, SubstringsNeedCharacterBoundaries) {
    const std::string text = "h\u00E9e\u0301x";  // h, é (2 bytes), e + combining acute (3 bytes), x
    const std::pair<Range, std::optional<std::string>> rows[] = {
        {{0, 1}, "h"}, {{1, 3}, "\u00E9"}, {{1, 2}, std::nullopt}, {{3, 4}, std::nullopt}, {{3, 6}, "e\u0301"},
        {{0, 7}, text}, {{7, 7}, ""},      {{4, 3}, std::nullopt}, {{0, 8}, std::nullopt},
    };
    for (const auto& [range, expected] : rows)
        EXPECT_EQ(Rescorer::substring(text, range), expected) << range.first << "-" << range.second;
}

TEST(RescorerText, WordsArePlacedOnTheTextOnceOrNotAtAll) {
    using Ranges = std::vector<std::optional<Range>>;
    struct Row {
        std::string text;
        std::vector<std::string> words;
        Ranges expected;
    } rows[] = {
        {"Hello, world.", {"Hello,", "world."}, {Range{0, 5}, Range{7, 12}}},
        {"a a", {"a"}, {std::nullopt}},
        {"x-y", {"y"}, {std::nullopt}},
        {"", {}, {}},
        {"a b", {"a", ""}, {std::nullopt, std::nullopt}},
        {"\u201CHello.\u201D", {"\u201CHello.\u201D"}, {Range{3, 8}}},
        {"\u201C\u201D", {"\u201C\u201D"}, {std::nullopt}},
        {"+", {"+"}, {Range{0, 1}}},
        {"(see) it", {"see", "it"}, {Range{1, 4}, Range{6, 8}}},
        {"(see) it", {"(see)", "it"}, {std::nullopt, Range{6, 8}}},
        {"--a", {"-", "a"}, {std::nullopt, std::nullopt}},  // two placements: ambiguous
        {"Hi there!", {"Hi", "there!"}, {Range{0, 2}, std::nullopt}},
        {"Hi there", {"hi", "there"}, {std::nullopt, std::nullopt}},
        {"caf\u00E9 ok", {"caf\u00E9", "ok"}, {Range{0, 5}, Range{6, 8}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Rescorer::alignBaseWordsToUTF8Ranges(row.text, row.words), row.expected) << row.text;
}

TEST(RescorerText, WordTimingsJoinPiecesAndLoseTheirTokenRangeOverSkippedTokens) {
    auto token = [](const char* text, double start, double end) { return TokenTiming{text, 0, start, end, 1.0f}; };
    const std::vector<TokenTiming> tokens{token("\u2581hel", 0.0, 0.1), token("lo", 0.1, 0.2),   token("<blank>", 0.2, 0.3),
                                          token("\u2581wor", 0.3, 0.4), token("<pad>", 0.4, 0.5), token("ld", 0.5, 0.6)};
    EXPECT_EQ(Rescorer::buildWordTimings(tokens),
              (std::vector<Rescorer::WordTiming>{{"hello", 0.0, 0.2, Range{0, 2}}, {"world", 0.3, 0.6, std::nullopt}}));
    EXPECT_EQ(Rescorer::buildWordTimings({token("\u2581", 0.0, 0.1), token("abc", 0.2, 0.3)}),
              (std::vector<Rescorer::WordTiming>{{"abc", 0.2, 0.3, Range{1, 2}}}));
    EXPECT_EQ(Rescorer::buildWordTimings({token(" hi", 1.0, 1.1), token("", 1.1, 1.2), token("\u2581 ", 1.2, 1.3)}),
              (std::vector<Rescorer::WordTiming>{{"hi", 1.0, 1.1, Range{0, 1}}}));
    EXPECT_TRUE(Rescorer::buildWordTimings({}).empty());

    EXPECT_TRUE(isWordBoundary("\u2581a"));
    EXPECT_TRUE(isWordBoundary(" a"));
    EXPECT_FALSE(isWordBoundary("a\u2581"));
    EXPECT_EQ(stripWordBoundaryPrefix("\u2581\u2581a"), "\u2581a");
    EXPECT_EQ(stripWordBoundaryPrefix("ab"), "ab");
}

}  // namespace
}  // namespace teglo
