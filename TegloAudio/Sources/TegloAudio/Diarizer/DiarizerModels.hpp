#pragma once
// The chunked diarizer's two networks (segmentation and speaker embedding), from the model hub
// or from two compiled model folders the caller already has.

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct DiarizerModels {
    std::shared_ptr<MLModel> segmentationModel;
    std::shared_ptr<MLModel> embeddingModel;
    /// Seconds from the start of the loading call until both models were ready, downloads included.
    double compilationDuration = 0;

    /// The compiled-model folder names the diarizer needs.
    static const std::set<std::string>& requiredModelNames();

    /// Downloads what is missing into `to` (a "speaker-diarization" folder; only its parent is
    /// handed to the hub) and loads both models.
    static DiarizerModels download(const std::optional<std::filesystem::path>& to = std::nullopt,
                                   const std::optional<MLModelConfiguration>& configuration = std::nullopt,
                                   const DownloadProgressHandler& progressHandler = {},
                                   const ModelHub::CallOptions& options = {});
    static DiarizerModels load(const std::optional<std::filesystem::path>& from = std::nullopt,
                               const std::optional<MLModelConfiguration>& configuration = std::nullopt,
                               const DownloadProgressHandler& progressHandler = {},
                               const ModelHub::CallOptions& options = {});
    static DiarizerModels downloadIfNeeded(const std::optional<std::filesystem::path>& to = std::nullopt,
                                           const std::optional<MLModelConfiguration>& configuration = std::nullopt,
                                           const DownloadProgressHandler& progressHandler = {},
                                           const ModelHub::CallOptions& options = {});
    /// Opens two compiled model folders; the embedding model is not opened when the
    /// segmentation model fails.
    static DiarizerModels load(const std::filesystem::path& localSegmentationModel,
                               const std::filesystem::path& localEmbeddingModel,
                               const std::optional<MLModelConfiguration>& configuration = std::nullopt);

    static std::filesystem::path defaultModelsDirectory();
    /// Low-precision GPU accumulation on all compute units, or on CPU and Neural Engine when the
    /// environment has a variable "CI".
    static MLModelConfiguration defaultConfiguration();
};

}  // namespace teglo
