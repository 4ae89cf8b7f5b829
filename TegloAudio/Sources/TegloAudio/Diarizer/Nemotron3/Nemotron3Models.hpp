#pragma once
// The Nemotron3 diarization model for one configuration: the loaded model, the learned silence
// embedding and (split graph) the host-side pre-encode projection; the input arrays allocated
// once and refilled per chunk; the output backings. One chunk runs either through the single
// graph (mel chunk, speaker cache and FIFO in; probabilities and the chunk's embeddings out) or
// through the split graph (the host projects the chunk and packs cache, FIFO and chunk into one
// padded sequence with an attention bias and an output mask). When the runtime rejects the
// backings, the call is retried once without them, and they are dropped for good.
//
// No lock: one diarizer, one thread at a time. Copies share the model and the arrays.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Config.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct Nemotron3Models {
    struct Output {
        /// "speaker_preds": rows of numSpeakers in packed order (cache, FIFO, chunk).
        std::vector<float> predictions;
        /// "speaker_preds_10ms": upsampleFactor rows per encoder row, same order.
        std::vector<float> highResPredictions;
        /// The chunk's pre-encoder embeddings, rows of preEncoderDims.
        std::vector<float> chunkEmbeddings;
        /// Valid encoder frames of the chunk: the mel length ÷ subsamplingFactor, rounded up.
        int64_t chunkLength = 0;
        double inputPrepSeconds = 0;
        double predictSeconds = 0;
        double readbackSeconds = 0;
    };

    /// Rows and columns of the split graph's projection.
    static constexpr int64_t projectionRows = 1024;
    static constexpr int64_t projectionColumns = 512;

    std::shared_ptr<MLModel> model;
    std::vector<float> silenceEmbedding;
    std::optional<std::vector<float>> preEncodeProjection;
    double compilationDuration = 0;
    MLArray chunkArray;
    MLArray chunkLengthArray;
    MLArray spkcacheArray;
    MLArray spkcacheLengthArray;
    MLArray fifoArray;
    MLArray fifoLengthArray;
    MLArray packedArray;
    MLArray attnBiasArray;
    MLArray outputMaskArray;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    MLArray predsBacking;
    MLArray hiresBacking;
    MLArray embsBacking;
    std::shared_ptr<MLPredictionOptions> predictionOptions;

    /// Allocates the inputs, the backings (in the element type the model declares for each
    /// output, 16-bit float when it declares none) and the options.
    Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<MLModel> model, std::vector<float> silenceEmbedding,
                    std::optional<std::vector<float>> preEncodeProjection, double compilationDuration);

    /// The configuration's model from the cache under `cacheDirectory` (the default models folder
    /// when absent), in "nemotron-3-diarization"/hubSubdirectory; a folder written for other
    /// weights is removed first, and whatever is missing is downloaded.
    static Nemotron3Models loadFromHuggingFace(const Nemotron3Config& config,
                                               std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                                               MLComputeUnits computeUnits = MLComputeUnits::all,
                                               const DownloadProgressHandler& progressHandler = {});
    /// Removes `repositoryFolder` unless its weights marker names the current release.
    static void discardStaleCache(const std::filesystem::path& repositoryFolder);
    /// Loads `modelFileName` (or compiles the ".mlpackage" beside it) from `directory`, with the
    /// assets from the same folder. Throws Nemotron3Error (modelLoadFailed) for a missing model
    /// or asset, or an asset of the wrong size.
    static Nemotron3Models load(const Nemotron3Config& config, const std::filesystem::path& directory,
                                MLComputeUnits computeUnits = MLComputeUnits::all);
    /// The loader both entry points share: the model at `modelLocation`, assets from `assetsFolder`.
    static Nemotron3Models load(const Nemotron3Config& config, const std::filesystem::path& modelLocation,
                                const std::filesystem::path& assetsFolder, MLComputeUnits computeUnits);

    /// Single graph: `chunk` is chunkMelFrames × melFeatures values, `chunkLength` in mel frames.
    Output run(std::span<const float> chunk, int64_t chunkLength, const Nemotron3StreamingState& state,
               const Nemotron3Config& config) const;
    /// Split graph, with the same arguments. Throws Nemotron3Error (invalidState) on a
    /// configuration without the split inputs.
    Output runSplit(std::span<const float> chunk, int64_t chunkLength, const Nemotron3StreamingState& state,
                    const Nemotron3Config& config) const;

    /// `chunkEncFrames` rows of 1024 values (eight mel frames each) times the 1024 × 512 projection.
    static std::vector<float> project(std::span<const float> chunk, int64_t rows, std::span<const float> projection);
    /// Every element as a 32-bit float, in logical order.
    static std::vector<float> floats(const MLMultiArray& array);

private:
    std::shared_ptr<MLFeatureProvider> predict(const MLFeatureProvider& inputs) const;
    void readOutputs(const MLFeatureProvider& result, Output& output, bool withEmbeddings) const;
};

}  // namespace teglo
