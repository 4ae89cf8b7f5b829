#pragma once
// The streaming Sortformer diarizer's configuration: which bundle it runs, its chunking, its
// speaker cache and FIFO, the front end's mel settings and the scoring thresholds. Chunk, context,
// FIFO and cache sizes count diarizer frames (8 mel frames, 80 ms each).

#include <cstdint>
#include <optional>

#include "DaxelCore/Support/Hashing.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo {

struct SortformerConfig {
    std::optional<ModelNames::Sortformer::Variant> modelVariant;
    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    int64_t numSpeakers = 4;
    int64_t preEncoderDims = 512;
    int64_t subsamplingFactor = 8;
    int64_t chunkLen = 6;
    int64_t chunkLeftContext = 1;
    int64_t chunkRightContext = 7;
    int64_t fifoLen = 40;
    int64_t spkcacheLen = 188;
    int64_t spkcacheUpdatePeriod = 31;
    int64_t spkcacheSilFramesPerSpk = 3;
    bool debugMode = false;
    int64_t sampleRate = 16000;
    int64_t melWindow = 400;
    int64_t melStride = 160;
    int64_t melFeatures = 128;
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int64_t maxIndex = 99999;

    /// The `default` preset's values without a model variant.
    SortformerConfig() = default;
    /// Every adjustable field from its argument, with three corrections: chunkLen at least 1,
    /// spkcacheLen at least (spkcacheSilFramesPerSpk + 1) × 4, and spkcacheUpdatePeriod held
    /// within [chunkLen, fifoLen + chunkLen].
    SortformerConfig(std::optional<ModelNames::Sortformer::Variant> modelVariant,
                     ModelNames::Sortformer::ModelPrecision precision, int64_t chunkLen, int64_t chunkLeftContext,
                     int64_t chunkRightContext, int64_t fifoLen, int64_t spkcacheLen, int64_t spkcacheUpdatePeriod,
                     float silenceThreshold, int64_t spkcacheSilFramesPerSpk, float predScoreThreshold,
                     float scoresBoostLatest, float strongBoostRate, float weakBoostRate, float minPosScoresRate,
                     bool debugMode);

    /// The published variant's configuration.
    static SortformerConfig preset(ModelNames::Sortformer::Variant variant);
    /// The same as fastV2_1.
    static SortformerConfig defaultPreset() { return preset(ModelNames::Sortformer::Variant::fastV2_1); }
    static SortformerConfig fastV2() { return preset(ModelNames::Sortformer::Variant::fastV2); }
    static SortformerConfig fastV2_1() { return preset(ModelNames::Sortformer::Variant::fastV2_1); }
    static SortformerConfig balancedV2() { return preset(ModelNames::Sortformer::Variant::balancedV2); }
    static SortformerConfig balancedV2_1() { return preset(ModelNames::Sortformer::Variant::balancedV2_1); }
    static SortformerConfig highContextV2() { return preset(ModelNames::Sortformer::Variant::highContextV2); }
    static SortformerConfig highContextV2_1() { return preset(ModelNames::Sortformer::Variant::highContextV2_1); }
    static SortformerConfig efficientV2_1() { return preset(ModelNames::Sortformer::Variant::efficientV2_1); }

    /// Seconds per diarizer frame: (subsamplingFactor × melStride) ÷ sampleRate in float.
    float frameDurationSeconds() const {
        return static_cast<float>(subsamplingFactor * melStride) / static_cast<float>(sampleRate);
    }
    /// Mel frames of one model window: (chunkLen + both contexts) × subsamplingFactor.
    int64_t chunkMelFrames() const { return (chunkLen + chunkLeftContext + chunkRightContext) * subsamplingFactor; }
    /// Mel frames of one chunk's core.
    int64_t coreFrames() const { return chunkLen * subsamplingFactor; }
    /// Same model input shapes: window length, FIFO and cache capacities.
    bool isCompatible(const SortformerConfig& other) const {
        return chunkMelFrames() == other.chunkMelFrames() && fifoLen == other.fifoLen && spkcacheLen == other.spkcacheLen;
    }

    bool operator==(const SortformerConfig&) const = default;
};

DAXEL_HASHABLE(SortformerConfig, modelVariant, precision, numSpeakers, preEncoderDims, subsamplingFactor, chunkLen,
               chunkLeftContext, chunkRightContext, fifoLen, spkcacheLen, spkcacheUpdatePeriod, spkcacheSilFramesPerSpk,
               debugMode, sampleRate, melWindow, melStride, melFeatures, silenceThreshold, predScoreThreshold,
               scoresBoostLatest, strongBoostRate, weakBoostRate, minPosScoresRate, maxIndex)

}  // namespace teglo
