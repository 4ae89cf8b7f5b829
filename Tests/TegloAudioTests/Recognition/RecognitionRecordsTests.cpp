#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"

namespace teglo {
namespace {

TEST(ASRConfigTest, DefaultsAndClamps) {
    const ASRConfig& config = ASRConfig::defaultConfig();
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.tdtConfig, TdtConfig{});
    EXPECT_EQ(config.tdtConfig.durationBins, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(config.encoderHiddenSize, 1024);
    EXPECT_EQ(config.parallelChunkConcurrency, 4);
    EXPECT_TRUE(config.streamingEnabled);
    EXPECT_EQ(config.streamingThreshold, 480000);
    EXPECT_FALSE(config.melChunkContextOverride.has_value());
    EXPECT_TRUE(config.melChunkContext());
    EXPECT_FALSE(config.dualDecodeArbitration);
    EXPECT_TRUE(config.seamGapRepair);
    EXPECT_EQ(config.seamGapRepairMinGapSeconds, 1.5);

    struct Case {
        int64_t concurrency;
        double gap;
        std::optional<bool> context;
        int64_t storedConcurrency;
        double storedGap;
        bool melContext;
    } cases[] = {
        {0, 0.2, false, 1, 0.5, false},
        {1, 0.5, true, 1, 0.5, true},
        {-3, 3, std::nullopt, 1, 3, true},
        {2, std::nan(""), std::nullopt, 2, 0.5, true},
    };
    for (const Case& c : cases) {
        ASRConfig built(16000, TdtConfig{}, 1024, c.concurrency, true, 480000, c.context, false, true, c.gap);
        EXPECT_EQ(built.parallelChunkConcurrency, c.storedConcurrency) << c.concurrency;
        EXPECT_EQ(built.seamGapRepairMinGapSeconds, c.storedGap) << c.gap;
        EXPECT_EQ(built.melChunkContext(), c.melContext);
    }
}

TEST(ASRResultTest, RealTimeFactorRescoringAndJSON) {
    ASRResult result{"hi", 0.9f, 10, 0.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(result.rtfx(), 20.0f);
    result.processingTime = 0;
    EXPECT_TRUE(std::isinf(result.rtfx()));

    daxel::JSONValue json = daxel::encodeToJSON(result);
    ASSERT_TRUE(json.isObject());
    std::vector<std::string> keys;
    for (const auto& [key, value] : *json.objectValue()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"confidence", "duration", "processingTime", "text"}));
    EXPECT_EQ(daxel::decodeFromJSON<ASRResult>(json), result);

    ASRResult full = result;
    full.tokenTimings = std::vector<TokenTiming>{{"\u2581hi", 5, 0, 0.08, 0.9f}};
    full.performanceMetrics = ASRPerformanceMetrics{};
    full.ctcDetectedTerms = std::vector<std::string>{"a"};
    full.ctcAppliedTerms = std::vector<std::string>{"b"};
    EXPECT_EQ(daxel::decodeFromString<ASRResult>(daxel::encodeToString(full)), full);
    EXPECT_EQ(daxel::encodeToJSON(full).find("rtfx"), nullptr);

    ASRResult rescored = full.withRescoring("HI", std::nullopt, std::nullopt);
    EXPECT_EQ(rescored.text, "HI");
    EXPECT_FALSE(rescored.ctcDetectedTerms.has_value());
    EXPECT_FALSE(rescored.ctcAppliedTerms.has_value());
    EXPECT_EQ(rescored.tokenTimings, full.tokenTimings);
    EXPECT_EQ(rescored.performanceMetrics, full.performanceMetrics);

    EXPECT_THROW(daxel::decodeFromString<ASRResult>(R"({"text":"x","confidence":1,"duration":1})"), daxel::CodingError);
    EXPECT_THROW(daxel::decodeFromString<ASRResult>(R"({"text":1,"confidence":1,"duration":1,"processingTime":1})"),
                 daxel::CodingError);
}

TEST(WordTimingsTest, PiecesJoinIntoWords) {
    using T = TokenTiming;
    using W = WordTiming;
    struct Case {
        const char* name;
        std::vector<T> tokens;
        std::vector<W> words;
    } cases[] = {
        {"marks split words, punctuation joins",
         {{"\u2581hel", 1, 0.0, 0.08, 1}, {"lo", 2, 0.08, 0.16, 1}, {"\u2581world", 3, 0.24, 0.40, 1}, {",", 4, 0.40, 0.48, 1}},
         {{"hello", 0.0, 0.16}, {"world,", 0.24, 0.48}}},
        {"blank, pad and empty pieces do not split",
         {{"\u2581to", 1, 0, 1, 1}, {"<pad>", 0, 1, 2, 1}, {"", 0, 2, 3, 1}, {"<blank>", 0, 3, 4, 1}, {"day", 2, 4, 5, 1}},
         {{"today", 0, 5}}},
        {"a first piece without a mark begins a word", {{"lo", 1, 0, 1, 1}, {"\u2581cat", 2, 1, 2, 1}}, {{"lo", 0, 1}, {"cat", 1, 2}}},
        {"a lone mark gives way to the next piece", {{"\u2581", 1, 0, 1, 1}, {"ok", 2, 1, 2, 1}}, {{"ok", 1, 2}}},
        {"a space piece counts as a mark", {{" a", 1, 0, 1, 1}, {" b", 2, 1, 2, 1}}, {{"a", 0, 1}, {"b", 1, 2}}},
        {"trailing marks add nothing", {{"\u2581x", 1, 0, 1, 1}, {" ", 2, 1, 2, 1}, {"\u2581", 3, 2, 3, 1}}, {{"x", 0, 1}}},
        {"space separators are trimmed", {{"\u2581\u00A0y\t", 1, 0, 1, 1}}, {{"y", 0, 1}}},
        {"empty input", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(buildWordTimings(c.tokens), c.words) << c.name;
}

TEST(ASRErrorTest, Descriptions) {
    auto gone = std::make_exception_ptr(std::runtime_error("gone"));
    struct Case {
        ASRError error;
        const char* text;
    } cases[] = {
        {ASRError::processingFailed("x"), "ASR processing failed: x"},
        {ASRError::unsupportedPlatform("no"), "no"},
        {ASRError::streamingConversionFailed(gone), "Streaming audio conversion failed: gone"},
        {ASRError::fileAccessFailed("/tmp/a.wav", gone), "Failed to access audio file at /tmp/a.wav: gone"},
        {ASRError::encoderInstantiationFailed("m"), "Encoder ANE program failed to instantiate: m"},
        {ASRError::notInitialized(), "AsrManager not initialized. Call initialize() first."},
        {ASRError::invalidAudioData(), "Invalid audio data provided. Must be at least 300ms of 16kHz audio."},
        {ASRError::modelLoadFailed(), "Failed to load Parakeet CoreML models."},
        {ASRError::modelCompilationFailed(), "CoreML model compilation failed after recovery attempts."},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.error.what(), c.text);
}

}  // namespace
}  // namespace teglo
