#pragma once
// The streaming Sortformer diarizer's configuration: which bundle it runs, its chunking, its
// speaker cache and FIFO, the front end's mel settings and the scoring thresholds.

#include <optional>

#include "DaxelCore/Support/Hashing.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo {

struct SortformerConfig {
    std::optional<ModelNames::Sortformer::Variant> modelVariant;
    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    int numSpeakers = 4;
    int preEncoderDims = 512;
    int subsamplingFactor = 8;
    int chunkLen = 6;
    int chunkLeftContext = 1;
    int chunkRightContext = 7;
    int fifoLen = 40;
    int spkcacheLen = 188;
    int spkcacheUpdatePeriod = 31;
    int spkcacheSilFramesPerSpk = 3;
    bool debugMode = false;
    int sampleRate = 16000;
    int melWindow = 400;
    int melStride = 160;
    int melFeatures = 128;
    float silenceThreshold = 0.2f;
    float predScoreThreshold = 0.25f;
    float scoresBoostLatest = 0.05f;
    float strongBoostRate = 0.75f;
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int maxIndex = 99999;

    bool operator==(const SortformerConfig&) const = default;
};

DAXEL_HASHABLE(SortformerConfig, modelVariant, precision, numSpeakers, preEncoderDims, subsamplingFactor, chunkLen,
               chunkLeftContext, chunkRightContext, fifoLen, spkcacheLen, spkcacheUpdatePeriod, spkcacheSilFramesPerSpk,
               debugMode, sampleRate, melWindow, melStride, melFeatures, silenceThreshold, predScoreThreshold,
               scoresBoostLatest, strongBoostRate, weakBoostRate, minPosScoresRate, maxIndex)

}  // namespace teglo
