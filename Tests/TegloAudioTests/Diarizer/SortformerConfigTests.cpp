#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/Diarizer/SortformerConfig.hpp"

namespace teglo {
namespace {

using Variant = ModelNames::Sortformer::Variant;
using Precision = ModelNames::Sortformer::ModelPrecision;

TEST(SortformerConfig, PresetsFollowTheVariantTable) {
    struct Row {
        Variant variant;
        int64_t chunkLen, left, right, fifo, cache, period, sil, melFrames;
    };
    const Row rows[] = {
        {Variant::fastV2, 6, 1, 7, 40, 188, 31, 3, 112},          {Variant::fastV2_1, 6, 1, 7, 40, 188, 31, 3, 112},
        {Variant::balancedV2, 6, 1, 7, 188, 188, 144, 3, 112},    {Variant::balancedV2_1, 6, 1, 7, 188, 188, 144, 3, 112},
        {Variant::highContextV2, 340, 1, 40, 40, 188, 340, 3, 3048}, {Variant::highContextV2_1, 340, 1, 40, 40, 188, 340, 3, 3048},
        {Variant::efficientV2_1, 25, 1, 7, 40, 188, 31, 3, 264},
    };
    for (const auto& r : rows) {
        const auto c = SortformerConfig::preset(r.variant);
        EXPECT_EQ(c.modelVariant, r.variant);
        EXPECT_EQ((std::vector<int64_t>{c.chunkLen, c.chunkLeftContext, c.chunkRightContext, c.fifoLen, c.spkcacheLen,
                                        c.spkcacheUpdatePeriod, c.spkcacheSilFramesPerSpk, c.chunkMelFrames()}),
                  (std::vector<int64_t>{r.chunkLen, r.left, r.right, r.fifo, r.cache, r.period, r.sil, r.melFrames}))
            << ModelNames::Sortformer::name(r.variant);
        EXPECT_FLOAT_EQ(c.frameDurationSeconds(), 0.08f);
        EXPECT_EQ(c.precision, Precision::fp16);
        EXPECT_EQ((std::tuple{c.numSpeakers, c.preEncoderDims, c.subsamplingFactor, c.sampleRate, c.melWindow, c.melStride,
                              c.melFeatures, c.maxIndex}),
                  (std::tuple{4, 512, 8, 16000, 400, 160, 128, 99999}));
        EXPECT_EQ(ModelNames::Sortformer::defaultConfiguration(r.variant), c) << "one table for both";
    }
    EXPECT_EQ(SortformerConfig::defaultPreset(), SortformerConfig::fastV2_1());
    EXPECT_EQ(SortformerConfig::defaultPreset().coreFrames(), 48);
    EXPECT_EQ(SortformerConfig::highContextV2(), SortformerConfig::preset(Variant::highContextV2));
}

TEST(SortformerConfig, ConstructorCorrections) {
    const auto make = [](int64_t chunkLen, int64_t fifoLen, int64_t cacheLen, int64_t period, int64_t sil) {
        return SortformerConfig(std::nullopt, Precision::palettized, chunkLen, 2, 3, fifoLen, cacheLen, period, 0.3f, sil,
                                0.2f, 0.1f, 0.7f, 1.4f, 0.6f, true);
    };
    struct Row {
        int64_t chunkLen, fifoLen, cacheLen, period, sil;
        int64_t wantChunk, wantCache, wantPeriod;
    };
    const Row rows[] = {
        {0, 40, 188, 31, 3, 1, 188, 31},   {6, 40, 10, 31, 3, 6, 16, 31}, {6, 40, 188, 100, 3, 6, 188, 46},
        {6, 40, 188, 2, 3, 6, 188, 6},     {0, 0, 0, 0, 0, 1, 4, 1},      {-5, 10, 30, 50, 6, 1, 30, 11},
    };
    for (const auto& r : rows) {
        const auto c = make(r.chunkLen, r.fifoLen, r.cacheLen, r.period, r.sil);
        EXPECT_EQ((std::tuple{c.chunkLen, c.spkcacheLen, c.spkcacheUpdatePeriod}),
                  (std::tuple{r.wantChunk, r.wantCache, r.wantPeriod}))
            << r.chunkLen << "/" << r.cacheLen << "/" << r.period;
    }
    const auto c = make(6, 40, 188, 31, 3);
    EXPECT_EQ(c.precision, Precision::palettized);
    EXPECT_FLOAT_EQ(c.silenceThreshold, 0.3f);
    EXPECT_FLOAT_EQ(c.predScoreThreshold, 0.2f);
    EXPECT_FLOAT_EQ(c.minPosScoresRate, 0.6f);
    EXPECT_TRUE(c.debugMode);
    EXPECT_EQ(c.numSpeakers, 4);
}

TEST(SortformerConfig, CompatibilityIsAboutInputShapesOnly) {
    auto other = SortformerConfig::defaultPreset();
    other.modelVariant.reset();
    other.precision = Precision::palettized;
    other.silenceThreshold = 0.9f;
    other.spkcacheUpdatePeriod = 7;
    EXPECT_TRUE(SortformerConfig::defaultPreset().isCompatible(other));
    EXPECT_TRUE(SortformerConfig::defaultPreset().isCompatible(SortformerConfig::fastV2()));
    EXPECT_FALSE(SortformerConfig::defaultPreset().isCompatible(SortformerConfig::balancedV2()));
    other.chunkLen = 5;
    other.chunkRightContext = 8;
    EXPECT_TRUE(SortformerConfig::defaultPreset().isCompatible(other)) << "same window length";
    other.spkcacheLen = 187;
    EXPECT_FALSE(SortformerConfig::defaultPreset().isCompatible(other));
}

TEST(SortformerConfig, StreamingStateResultAndErrors) {
    SortformerStreamingState state(SortformerConfig::defaultPreset());
    EXPECT_EQ(state.meanSilenceEmbedding, std::vector<float>(512, 0.0f));
    EXPECT_GE(state.spkcache.capacity(), (188u + 31u) * 512u);
    EXPECT_GE(state.fifo.capacity(), (40u + 6u) * 512u);
    EXPECT_FALSE(state.spkcachePreds);
    state.fifoPreds = std::vector<float>(4, 0.5f);
    state.fifoLength = 1;
    state.silenceFrameCount = 3;
    state.cleanup();
    EXPECT_TRUE(state.meanSilenceEmbedding.empty());
    EXPECT_EQ(state.fifo.capacity(), 0u);
    EXPECT_EQ(state.fifoLength + state.silenceFrameCount, 0);
    EXPECT_FALSE(state.fifoPreds);

    const StreamingUpdateResult result{std::vector<float>(40), std::vector<float>(28), 4};
    EXPECT_EQ(result.confirmedFrameCount(), 10);
    EXPECT_EQ(result.tentativeFrameCount(), 7);

    using K = SortformerError::Kind;
    const std::pair<SortformerError, const char*> rows[] = {
        {SortformerError(K::modelLoadFailed, "x"), "Failed to load Sortformer model: x"},
        {SortformerError(K::preprocessorFailed, "x"), "Preprocessor failed: x"},
        {SortformerError(K::inferenceFailed, "x"), "Inference failed: x"},
        {SortformerError(K::invalidState, "abc"), "Invalid state: abc"},
        {SortformerError(K::configurationError, "x"), "Configuration error: x"},
        {SortformerError(K::insufficientChunkLength, "x"), "Insufficient chunk length: x"},
        {SortformerError(K::insufficientPredsLength, "x"), "Insufficient preds length: x"},
        {SortformerError(K::notInitialized), "Sortformer diarizer not initialized. Call initialize() first."},
        {SortformerError(K::invalidAudioData), "Invalid audio data provided."},
    };
    for (const auto& [error, text] : rows) EXPECT_STREQ(error.what(), text);
}

std::vector<float> loaderTone(size_t samples) {
    std::vector<float> out(samples);
    for (size_t i = 0; i < samples; ++i) out[i] = 0.3f * std::sin(0.05f * static_cast<float>(i)) + 0.01f * static_cast<float>(i % 7);
    return out;
}

TEST(SortformerConfig, FeatureLoaderWindows) {
    const auto config = SortformerConfig::defaultPreset();
    SortformerFeatureLoader oneSecond(config, loaderTone(16000));
    EXPECT_EQ(oneSecond.numChunks(), 0);
    EXPECT_FALSE(oneSecond.next());
    SortformerFeatureLoader empty(config, {});
    EXPECT_EQ(empty.numChunks(), 0);
    EXPECT_FALSE(empty.next());

    SortformerFeatureLoader twoSeconds(config, loaderTone(32000));
    EXPECT_EQ(twoSeconds.numChunks(), 3);
    struct Want {
        int64_t length, leftOffset;
    };
    const Want wants[] = {{104, 0}, {112, 8}, {112, 8}};
    std::vector<std::vector<float>> windows;
    for (const auto& want : wants) {
        auto window = twoSeconds.next();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->chunkLength, want.length);
        EXPECT_EQ(window->leftOffset, want.leftOffset);
        EXPECT_EQ(window->rightOffset, 56);
        EXPECT_EQ(window->chunkFeatures.size(), static_cast<size_t>(want.length * 128));
        windows.push_back(window->chunkFeatures);
    }
    EXPECT_FALSE(twoSeconds.next());
    // The second window starts at mel frame 40, the third at 88: they overlap the first.
    EXPECT_EQ(std::vector<float>(windows[1].begin(), windows[1].begin() + 64 * 128),
              std::vector<float>(windows[0].begin() + 40 * 128, windows[0].end()));
    EXPECT_EQ(std::vector<float>(windows[2].begin(), windows[2].begin() + 64 * 128),
              std::vector<float>(windows[1].begin() + 48 * 128, windows[1].end()));
}

}  // namespace
}  // namespace teglo
