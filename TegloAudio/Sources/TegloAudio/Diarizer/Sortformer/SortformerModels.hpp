#pragma once
// The streaming Sortformer model: loading (a local package or the model hub), compute-unit
// choice, the six input arrays allocated once and rewritten for every chunk, one inference with
// the outputs' fallback names, and the chunk geometry the model carries in its metadata.
// Copies share the model and the input arrays: two inferences must never overlap on copies of
// one value (the diarizer calls it under its lock).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "TegloAudio/Diarizer/SortformerConfig.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloPlatform/Host/HostFacts.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct SortformerModels {
    struct EmbeddedConfig {
        int64_t chunkLen = 0;
        int64_t chunkLeftContext = 0;
        int64_t chunkRightContext = 0;
        int64_t fifoLen = 0;
        int64_t spkcacheLen = 0;
        bool operator==(const EmbeddedConfig&) const = default;
    };

    struct MainModelOutput {
        /// Every scalar of the speaker-probability output, row-major (frames × speakers).
        std::vector<float> predictions;
        /// Every scalar of the chunk's pre-encoder embeddings; the first chunkLength frames are valid.
        std::vector<float> chunkEmbeddings;
        int64_t chunkLength = 0;
    };

    std::shared_ptr<MLModel> mainModel;
    double compilationDuration = 0;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    MLArray chunkArray;
    MLArray chunkLengthArray;
    MLArray fifoArray;
    MLArray fifoLengthArray;
    MLArray spkcacheArray;
    MLArray spkcacheLengthArray;

    /// Wraps a loaded model and makes its input arrays (in the order chunk, chunk length, FIFO,
    /// FIFO length, cache, cache length); an array that cannot be made fails the call.
    SortformerModels(const SortformerConfig& config, std::shared_ptr<MLModel> main, double compilationDuration);

    /// Compiles and loads the model package at `mainModelPath`.
    static SortformerModels load(const SortformerConfig& config, const std::filesystem::path& mainModelPath,
                                 std::optional<MLComputeUnits> computeUnits = std::nullopt,
                                 const HostFacts& host = *HostFacts::system());
    /// Loads the configuration's variant from the model hub's cache, downloading what is missing.
    static SortformerModels loadFromHuggingFace(const SortformerConfig& config,
                                                std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                                                std::optional<MLComputeUnits> computeUnits = std::nullopt,
                                                const DownloadProgressHandler& progressHandler = {},
                                                const HostFacts& host = *HostFacts::system());

    /// One inference over a window and the cache and FIFO with their valid lengths (frames).
    /// Throws the runtime's errors, SortformerError (inferenceFailed) for missing outputs, and
    /// daxel::CancellationError when `stop` is requested first.
    MainModelOutput runMainModel(std::span<const float> chunk, int64_t chunkLength, std::span<const float> spkcache,
                                 int64_t spkcacheLength, std::span<const float> fifo, int64_t fifoLength,
                                 const SortformerConfig& config, const std::stop_token& stop = {}) const;

    /// The model's own "chunk_len", "chunk_left_context", "chunk_right_context", "fifo_len" and
    /// "spkcache_len"; none unless all five are there as decimal integers.
    std::optional<EmbeddedConfig> embeddedConfig() const;

    /// `all`, except `cpuOnly` (with a warning) for a high-context fp16 model on a machine with
    /// less than 8 GiB.
    static MLComputeUnits recommendedComputeUnits(const SortformerConfig& config,
                                                  const HostFacts& host = *HostFacts::system());
    /// Low-precision accumulation allowed; `cpuAndNeuralEngine` when "CI" is set, else `all`.
    static MLModelConfiguration defaultConfiguration();
};

}  // namespace teglo
