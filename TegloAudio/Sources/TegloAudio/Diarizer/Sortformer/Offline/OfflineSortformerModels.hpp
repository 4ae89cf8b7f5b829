#pragma once
// The offline Sortformer model: loading (a local package or compiled folder, or the model hub),
// the two input arrays of one window made once and rewritten for every window, and one
// inference. Copies share the model and the arrays: two inferences must never overlap on copies
// of one value (the diarizer runs them under its lock).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "TegloAudio/Diarizer/Sortformer/Offline/OfflineSortformerConfig.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct OfflineSortformerModels {
    std::shared_ptr<MLModel> mainModel;
    double compilationDuration = 0;
    OfflineSortformerConfig config;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    /// One window of log-mel features, band-major: [1, melFeatures, windowMelFrames] float32.
    MLArray melArray;
    /// Valid mel frames in melArray: [1] int32.
    MLArray melLengthArray;

    /// Wraps a loaded model and makes its input arrays; an array that cannot be made fails the call.
    OfflineSortformerModels(OfflineSortformerConfig config, std::shared_ptr<MLModel> main, double compilationDuration);

    /// Loads a compiled folder ("….mlmodelc") as it is, or compiles a package first.
    static OfflineSortformerModels load(const OfflineSortformerConfig& config, const std::filesystem::path& modelPath,
                                        MLComputeUnits computeUnits);
    /// Loads the configuration's precision from the model hub's cache, downloading what is
    /// missing; the base folder defaults to the toolkit's models folder.
    static OfflineSortformerModels loadFromHuggingFace(const OfflineSortformerConfig& config,
                                                       std::optional<std::filesystem::path> cacheDirectory,
                                                       MLComputeUnits computeUnits,
                                                       const DownloadProgressHandler& progressHandler = {});

    /// One window: the first min(windowMelFrames, validMelFrames) frames of the time-major
    /// features (melFeatures values a frame), transposed into melArray with the rest zeroed.
    /// Returns every "speaker_preds" value (frames × numSpeakers). Frames the span does not hold
    /// count as absent. Throws the runtime's errors and SortformerError (inferenceFailed) when
    /// the output is missing or not float32.
    std::vector<float> runOffline(std::span<const float> melTimeMajor, int64_t validMelFrames) const;
};

}  // namespace teglo
