#pragma once
// Settings of the offline Sortformer diarizer: the model's fixed window of 384 output frames
// (30.72 s) and its front end, the weight precision of the model file and how many output frames
// consecutive windows share.

#include <cstdint>

#include "TegloAudio/ModelNames.hpp"

namespace teglo {

struct OfflineSortformerConfig {
    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    static constexpr int64_t windowOutputFrames = 384;
    static constexpr int64_t subsamplingFactor = 8;
    static constexpr int64_t numSpeakers = 4;
    static constexpr int64_t melFeatures = 128;
    static constexpr int64_t sampleRate = 16000;
    static constexpr int64_t melWindow = 400;
    static constexpr int64_t melStride = 160;
    /// Output frames shared by consecutive windows; at most windowOutputFrames − 1 counts, and
    /// zero or less makes the windows abut.
    int64_t overlapOutputFrames = 100;

    OfflineSortformerConfig() = default;
    OfflineSortformerConfig(ModelNames::Sortformer::ModelPrecision precision, int64_t overlapOutputFrames)
        : precision(precision), overlapOutputFrames(overlapOutputFrames) {}

    /// fp16 weights, 100 frames of overlap.
    static const OfflineSortformerConfig offlineV2_1;

    /// Seconds per output frame: 0.08.
    static float frameDurationSeconds() {
        return static_cast<float>(subsamplingFactor) * static_cast<float>(melStride) / static_cast<float>(sampleRate);
    }
    /// Mel frames of one model window: 3072.
    static constexpr int64_t windowMelFrames() { return windowOutputFrames * subsamplingFactor; }

    bool operator==(const OfflineSortformerConfig&) const = default;
};

inline const OfflineSortformerConfig OfflineSortformerConfig::offlineV2_1{ModelNames::Sortformer::ModelPrecision::fp16, 100};

}  // namespace teglo
