#pragma once
// One chunk through the segmentation network: per-frame powerset scores become the activity
// (0 or 1) of three local speaker slots. Also the diarizer's audio and embedding checks.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "TegloAudio/Diarizer/DiarizerTypes.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

/// [batch][frame][slot] activity, three slots per frame, each 0.0 or 1.0.
using SlotActivity = std::vector<std::vector<std::vector<float>>>;

class SegmentationProcessor {
public:
    struct Segments {
        SlotActivity segments;
        std::shared_ptr<MLFeatureProvider> featureProvider;
    };

    /// Runs the model on the first `chunkSize` samples of `audioChunk`, zero-padded when shorter.
    Segments getSegments(std::span<const float> audioChunk, const MLModel& segmentationModel, int64_t chunkSize);

    /// The three-slot activity of powerset scores [batch][frame][class]; the first of equal
    /// maxima wins.
    SlotActivity powersetConversion(const SlotActivity& scores) const;

private:

    AppLogger logger_{"Segmentation"};
    ANEMemoryOptimizer memoryOptimizer_;
};

struct AudioValidation {
    /// Plausibility of 16 kHz audio: at least one second, not silent.
    AudioValidationResult validateAudio(std::span<const float> samples) const;
    /// A usable embedding: non-empty, finite, of length above 0.1.
    bool validateEmbedding(std::span<const float> embedding) const;
};

}  // namespace teglo
