#pragma once
// The whole-file diarizer's first stage: overlapping windows of the recording through the
// segmentation network in batches of at most 32, each frame decoded through the powerset table
// into the hard activity of up to three local speakers of the window.

#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <vector>

#include "TegloAudio/Diarizer/Offline/Core/OfflineDiarizerTypes.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioSampleSource.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

/// The chunk handler's answer: hand on further windows, or no more.
enum class SegmentationChunkContinuation { proceed, stop };

struct OfflineSegmentationProcessor {
    using ChunkHandler = std::function<SegmentationChunkContinuation(const SegmentationChunk&)>;

    AppLogger logger{"OfflineSegmentation"};
    /// Owned by this processor: the warm-up array and the one or two batch arrays.
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer = std::make_shared<ANEMemoryOptimizer>();
    /// Output class -> local speakers of the window.
    std::vector<std::vector<int>> powerset{{}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};

    static constexpr int64_t maxBatchWindows = 32;
    static constexpr int64_t speakersPerWindow = 3;

    /// Every window of the recording, decoded; `chunkHandler` receives each window as soon as it
    /// is decoded, on this thread, until it answers stop. Throws OfflineDiarizationError
    /// (noSpeechDetected for an empty source, invalidConfiguration for a window that is no
    /// positive sample count, processingFailed for an output without an array, of another rank
    /// or without classes), daxel::CancellationError when `stop` is requested, and the model's
    /// and the pool's errors unchanged. A failed warm-up is only logged.
    SegmentationOutput process(const AudioSampleSource& audioSource, const MLModel& segmentationModel,
                               const OfflineDiarizerConfig& config, const ChunkHandler& chunkHandler = {},
                               const std::stop_token& stop = {}) const;

    /// "[Profiling] " + line on standard error.
    static void emitProfileLog(std::string_view line);
};

}  // namespace teglo
