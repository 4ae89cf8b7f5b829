#pragma once
// Speaker embeddings of whole clips from the CAM++ network: a feature front end and the
// embedding network, found in the model cache or downloaded from the model hub.

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

struct CampPlusModels {
    std::shared_ptr<MLModel> preprocessor;  // "waveform" → "features"
    std::shared_ptr<MLModel> model;         // "feats" → "embedding"

    /// The "campplus" folder under the models root, downloading the models into it when they are
    /// missing or `force` is set. Download errors are thrown unchanged.
    static std::filesystem::path download(bool force = false, const DownloadProgressHandler& progressHandler = {},
                                          const ModelHub::CallOptions& options = {});
    static CampPlusModels downloadAndLoad(const DownloadProgressHandler& progressHandler = {},
                                          const ModelHub::CallOptions& options = {});
    /// The front end on the CPU only, the network on CPU and GPU. Throws ASRError
    /// (processingFailed) for a model that is neither compiled nor a package in the folder,
    /// and the runtime's errors.
    static CampPlusModels load(const std::filesystem::path& from);
    static bool modelsExist(const std::filesystem::path& at);

private:
    static std::filesystem::path modelsRootDirectory();
    static std::shared_ptr<MLModel> loadModel(const std::string& name, const std::filesystem::path& from,
                                              const MLModelConfiguration& configuration);
};

/// One embedding at a time per embedder.
class CampPlusEmbedder {
public:
    static constexpr int64_t embeddingDim = 192;

    explicit CampPlusEmbedder(CampPlusModels models) : models_(std::move(models)) {}
    static std::unique_ptr<CampPlusEmbedder> load(const DownloadProgressHandler& progressHandler = {},
                                                  const ModelHub::CallOptions& options = {});

    /// The unit-length embedding of mono 16 kHz samples in −1…1 (no padding or resampling).
    std::vector<float> embed(std::span<const float> audio);
    /// The file converted to 16 kHz mono first.
    std::vector<float> embed(const std::filesystem::path& audioURL);
    /// The dot product over the common length; 0 when either is empty.
    static float cosine(std::span<const float> a, std::span<const float> b);

    const CampPlusModels& models() const { return models_; }

private:
    const CampPlusModels models_;
    std::mutex mutex_;
};

}  // namespace teglo
