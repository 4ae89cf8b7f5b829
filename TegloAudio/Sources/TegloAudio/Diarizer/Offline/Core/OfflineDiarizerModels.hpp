#pragma once
// The whole-file diarizer's four networks (segmentation, filter-bank front end, speaker
// embedding, PLDA projection) and the PLDA psi vector, loaded from the diarizer repository.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"

namespace teglo {

/// A value: copies share the models.
struct OfflineDiarizerModels {
    std::shared_ptr<MLModel> segmentationModel;
    std::shared_ptr<MLModel> fbankModel;
    std::shared_ptr<MLModel> embeddingModel;
    std::shared_ptr<MLModel> pldaRhoModel;
    std::vector<double> pldaPsi;
    /// Seconds of the whole load: both hub loads (downloads included) and reading psi.
    double compilationDuration = 0;

    /// Loads segmentation, embedding and PLDA rho with the configuration's compute units (all
    /// when absent), then the filter bank on the CPU only, then psi. Throws the hub's errors
    /// unchanged, OfflineDiarizationError (modelNotLoaded) naming the first model the hub did
    /// not return, and the errors of reading psi.
    static OfflineDiarizerModels load(const std::optional<std::filesystem::path>& from = std::nullopt,
                                      const std::optional<MLModelConfiguration>& configuration = std::nullopt,
                                      const DownloadProgressHandler& progressHandler = {},
                                      const ModelHub::CallOptions& options = {});

    /// The toolkit's models directory, without a repository folder.
    static std::filesystem::path defaultModelsDirectory();

    /// The psi vector of the first "plda-parameters.json" found below `baseDirectory` (directly,
    /// then in "speaker-diarization", "speaker-diarization-coreml", "speaker-diarization-offline").
    static std::vector<double> loadPLDAPsi(const std::filesystem::path& baseDirectory);
};

/// ".cpuOnly", ".all", ".cpuAndNeuralEngine", ".cpuAndGPU"; ".unknown" for any other value.
std::string computeUnitsLabel(MLComputeUnits units);

}  // namespace teglo
