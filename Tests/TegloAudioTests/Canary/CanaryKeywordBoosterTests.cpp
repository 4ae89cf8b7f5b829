#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../Support/ModelHubFixture.hpp"
#include "../Support/TemporaryFolder.hpp"
#include "Support/SyntheticCtcModels.hpp"
#include "TegloAudio/ASR/Canary/CanaryKeywordBooster.hpp"

namespace teglo {
namespace {

using Detection = CtcKeywordSpotter::KeywordDetection;
using Result = CanaryKeywordBooster::Result;
using testing::SyntheticCtcModels;

CustomVocabularyContext boosterVocabulary(std::vector<CustomVocabularyTerm> terms) {
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

Detection detectionOf(const std::string& text, float score, double startTime = 0) {
    Detection detection{CustomVocabularyTerm(text), score};
    detection.startTime = startTime;
    return detection;
}

struct BoosterOptions {
    bool insertOnMiss = true;
    float insertScoreFloor = -3;
};

// Spotting is not reached by `apply`: the spotter holds no models and there is no tokenizer.
CanaryKeywordBooster ruleBooster(BoosterOptions options = {}) {
    return CanaryKeywordBooster(CtcKeywordSpotter(CtcModels{}, SyntheticCtcModels::blankId), nullptr, -5, 0.6f, 0.97f, options.insertOnMiss,
                                options.insertScoreFloor);
}

TEST(CanaryKeywordBooster, ReplacesOrInsertsTheBestDetections) {
    constexpr size_t tenSeconds = 160000;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        std::string transcript;
        std::vector<Detection> detections;
        Result expected;
        BoosterOptions options = {};
    };
    const std::vector<Case> cases{
        {"nothing at or above the lowest score keeps the text as given", "  keep   spacing ", {detectionOf("Acme", -6), detectionOf("Acme", nan)},
         {"  keep   spacing ", {}, {}}},
        {"the most similar run is replaced", "please call jon smith now", {detectionOf("John Smith", -1, 1)},
         {"please call John Smith now", {"John Smith"}, {"John Smith"}}},
        {"terms differing in case share one key, the higher score wins", "we use acne daily", {detectionOf("Acme", -2), detectionOf("acme", -1)},
         {"we use acme daily", {"acme"}, {"acme"}}},
        {"the earlier wins a tie", "we use acne daily", {detectionOf("Acme", -1), detectionOf("acme", -1)}, {"we use Acme daily", {"Acme"}, {"Acme"}}},
        {"a text holding the term is only respaced", "  ACME   rocks ", {detectionOf("Acme", -1)}, {"ACME rocks", {"Acme"}, {}}},
        // Punctuation is removed before comparing: too similar to replace, so the term is inserted at its time.
        {"a near-identical run is not replaced", "call john, smith now", {detectionOf("John Smith", -1, 0)},
         {"John Smith call john, smith now", {"John Smith"}, {"John Smith"}}},
        {"no insertion when switched off", "call john, smith now", {detectionOf("John Smith", -1, 0)}, {"call john, smith now", {"John Smith"}, {}},
         {false, -3}},
        {"no insertion below the score floor", "one two three", {detectionOf("Zed", -4, 0)}, {"one two three", {"Zed"}, {}}},
        {"inserted first at time 0", "one two three four five", {detectionOf("Zed", -1, 0)}, {"Zed one two three four five", {"Zed"}, {"Zed"}}},
        {"halfway among five words is after the third", "one two three four five", {detectionOf("Zed", -1, 5)},
         {"one two three Zed four five", {"Zed"}, {"Zed"}}},
        {"past the audio's end is last", "one two three four five", {detectionOf("Zed", -1, 20)}, {"one two three four five Zed", {"Zed"}, {"Zed"}}},
        {"a negative time is first", "one two", {detectionOf("Zed", -1, -3)}, {"Zed one two", {"Zed"}, {"Zed"}}},
        {"an unknown time is first", "one two", {detectionOf("Zed", -1, std::nan(""))}, {"Zed one two", {"Zed"}, {"Zed"}}},
        {"an empty transcript gets nothing", "", {detectionOf("Zed", -1, 5)}, {"", {"Zed"}, {}}},
        // More words first: "John Smith" replaces "jon smith", then "Jon" replaces "john".
        {"longer terms go first", "call jon smith", {detectionOf("Jon", -0.5f), detectionOf("John Smith", -2)},
         {"call Jon Smith", {"John Smith", "Jon"}, {"John Smith", "Jon"}}},
        // Equal word counts: the higher score goes first, the later one has the last word.
        {"higher scores go first", "buy acre now", {detectionOf("Acne", -2), detectionOf("Acme", -1)}, {"buy Acne now", {"Acme", "Acne"}, {"Acme", "Acne"}}},
        {"higher scores go first, swapped", "buy acre now", {detectionOf("Acne", -1), detectionOf("Acme", -2)},
         {"buy Acme now", {"Acme", "Acne"}, {"Acne", "Acme"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ruleBooster(c.options).apply(c.transcript, tenSeconds, c.detections), c.expected) << c.label;
    // Without audio the duration is a millisecond: any later time inserts last.
    EXPECT_EQ(ruleBooster().apply("one two", 0, {detectionOf("Zed", -1, 0.0004)}).text, "one Zed two");
    EXPECT_EQ(ruleBooster().apply("one two", 0, {detectionOf("Zed", -1, 0.002)}).text, "one two Zed");
}

TEST(CanaryKeywordBooster, NormalizesRunsOfWords) {
    EXPECT_EQ(CanaryKeywordBooster::normalize("John, SMITH!"), "john smith");
    EXPECT_EQ(CanaryKeywordBooster::normalize("\xC2\xBF" "Qu\xC3\x89?"), "qu\xC3\xA9");  // "¿QuÉ?"
    EXPECT_EQ(CanaryKeywordBooster::normalize("a+b"), "a+b");                            // a symbol, not punctuation
}

struct BoosterRig {
    explicit BoosterRig(const std::string& name) : folder(name), models(name) {
        models.writeFolder(folder.path);
        booster.emplace(CtcKeywordSpotter(CtcModels::loadDirect(folder.path, CtcModelVariant::ctc110m), SyntheticCtcModels::blankId),
                        CtcTokenizer::load(folder.path), -5.0f, 0.6f, 0.97f, true, -3.0f);
    }
    testing::TemporaryFolder folder;
    SyntheticCtcModels models;
    std::optional<CanaryKeywordBooster> booster;
};

TEST(CanaryKeywordBooster, SpellsTermsWithoutCtcIds) {
    BoosterRig rig("booster-spelling");
    const CustomVocabularyTerm spelled("Igold", 2.0f, std::vector<std::string>{"eye gold"}, std::vector<int64_t>{7}, std::vector<int64_t>{3}, 0.5f);
    const CustomVocabularyContext vocabulary(
        {CustomVocabularyTerm("Mar", 1.5f, std::nullopt, std::nullopt, std::nullopt, 0.8f), spelled,
         CustomVocabularyTerm("MAR", std::nullopt, std::nullopt, std::nullopt, std::vector<int64_t>{})},
        0.3f, -9.0f, 0.4f, 0.45f, 2);
    const auto tokenized = rig.booster->tokenized(vocabulary);
    ASSERT_EQ(tokenized.terms().size(), 3u);
    EXPECT_EQ(tokenized.terms()[0],
              CustomVocabularyTerm("Mar", 1.5f, std::nullopt, std::nullopt, std::vector<int64_t>{SyntheticCtcModels::voicedToken}, std::nullopt));
    EXPECT_EQ(tokenized.terms()[1], spelled);
    EXPECT_EQ(tokenized.terms()[2].ctcTokenIds(), std::vector<int64_t>{SyntheticCtcModels::voicedToken});
    EXPECT_EQ(tokenized.terms()[2].textLowercased(), "mar");
    EXPECT_EQ(std::vector<float>({tokenized.alpha(), tokenized.minCtcScore(), tokenized.minSimilarity(), tokenized.minCombinedConfidence()}),
              std::vector<float>({0.3f, -9.0f, 0.4f, 0.45f}));
    EXPECT_EQ(tokenized.minTermLength(), 2);
}

TEST(CanaryKeywordBooster, BoostsWithTheSpotterOverTheAudio) {
    BoosterRig rig("booster-audio");
    // Ten seconds, voiced over frames 62 to 64 (80 ms each): "Mar" is spotted at about 5.1 s.
    std::vector<float> audio(160000, 0.0f);
    std::fill(audio.begin() + 62 * 1280, audio.begin() + 65 * 1280, 0.1f);
    const auto vocabulary = boosterVocabulary({CustomVocabularyTerm("Mar")});
    EXPECT_EQ(rig.booster->boost("we met ma today", audio, vocabulary), (Result{"we met Mar today", {"Mar"}, {"Mar"}}));
    EXPECT_EQ(rig.booster->boost("we met at noon today", audio, vocabulary), (Result{"we met at Mar noon today", {"Mar"}, {"Mar"}}));
    EXPECT_EQ(rig.booster->boost(" we  met ", std::vector<float>(160000, 0.0f), vocabulary), (Result{" we  met ", {}, {}}));
    EXPECT_EQ(rig.booster->boost("", {}, boosterVocabulary({})), (Result{"", {}, {}}));
}

TEST(CanaryKeywordBooster, LoadsTheSmallCtcModelsFromTheHub) {
    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str());
    SyntheticCtcModels models("booster-hub");
    models.writeFolder(f.hubRepository(Repo::parakeetCtc110m));
    const auto booster = CanaryKeywordBooster::load(-4, 0.7f, false, -2);
    EXPECT_EQ(booster.spotter().blankId(), 1024);
    EXPECT_EQ(booster.spotter().models().variant, CtcModelVariant::ctc110m);
    EXPECT_EQ(booster.spotter().models().vocabulary.size(), 16u);
    EXPECT_EQ(booster.tokenizer()->encode("Mar"), std::vector<int64_t>{SyntheticCtcModels::voicedToken});
    EXPECT_EQ(std::vector<float>({booster.minScore(), booster.minSimilarity(), booster.maxSimilarity(), booster.insertScoreFloor()}),
              std::vector<float>({-4, 0.7f, 0.97f, -2}));
    EXPECT_FALSE(booster.insertOnMiss());
}

TEST(CanaryKeywordBooster, LoadPassesTheHubsErrorOn) {
    testing::ModelHubFixture f;
    f.hub.env.set("XDG_DATA_HOME", (f.local.path() / "data").c_str());
    EXPECT_ANY_THROW(CanaryKeywordBooster::load(-4, 0.7f, true, -2));
}

}  // namespace
}  // namespace teglo
