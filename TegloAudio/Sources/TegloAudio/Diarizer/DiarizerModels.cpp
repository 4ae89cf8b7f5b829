#include "TegloAudio/Diarizer/DiarizerModels.hpp"

#include <chrono>
#include <cstdlib>
#include <vector>

#include "TegloAudio/Diarizer/DiarizerError.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {
using DiarizerModelsClock = std::chrono::steady_clock;

double diarizerModelsSecondsSince(DiarizerModelsClock::time_point start) {
    return std::chrono::duration<double>(DiarizerModelsClock::now() - start).count();
}
}  // namespace

const std::set<std::string>& DiarizerModels::requiredModelNames() {
    static const std::set<std::string> names(ModelNames::Diarizer::requiredModels().begin(),
                                              ModelNames::Diarizer::requiredModels().end());
    return names;
}

std::filesystem::path DiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(Repo::diarizer);
}

MLModelConfiguration DiarizerModels::defaultConfiguration() {
    MLModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    configuration.computeUnits = std::getenv("CI") ? MLComputeUnits::cpuAndNeuralEngine : MLComputeUnits::all;
    return configuration;
}

DiarizerModels DiarizerModels::download(const std::optional<std::filesystem::path>& to,
                                        const std::optional<MLModelConfiguration>& configuration,
                                        const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    const AppLogger logger("DiarizerModels");
    logger.info("Checking for diarizer models...");
    const auto start = DiarizerModelsClock::now();
    const auto folder = to.value_or(defaultModelsDirectory());
    const auto config = configuration.value_or(defaultConfiguration());
    const auto& required = requiredModelNames();
    const std::vector<std::string> names(required.begin(), required.end());
    const auto models = ModelHub::loadModels(Repo::diarizer, names, folder.parent_path(), config.computeUnits, std::nullopt,
                                             DownloadConfig::default_, progressHandler, options);
    const auto segmentation = models.find(ModelNames::Diarizer::segmentationFile);
    const auto embedding = models.find(ModelNames::Diarizer::embeddingFile);
    if (segmentation == models.end() || !segmentation->second || embedding == models.end() || !embedding->second)
        throw DiarizerError(DiarizerError::Kind::modelDownloadFailed);
    return DiarizerModels{segmentation->second, embedding->second, diarizerModelsSecondsSince(start)};
}

DiarizerModels DiarizerModels::load(const std::optional<std::filesystem::path>& from,
                                    const std::optional<MLModelConfiguration>& configuration,
                                    const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    return download(from.value_or(defaultModelsDirectory()), configuration, progressHandler, options);
}

DiarizerModels DiarizerModels::downloadIfNeeded(const std::optional<std::filesystem::path>& to,
                                                const std::optional<MLModelConfiguration>& configuration,
                                                const DownloadProgressHandler& progressHandler,
                                                const ModelHub::CallOptions& options) {
    return download(to, configuration, progressHandler, options);
}

DiarizerModels DiarizerModels::load(const std::filesystem::path& localSegmentationModel,
                                    const std::filesystem::path& localEmbeddingModel,
                                    const std::optional<MLModelConfiguration>& configuration) {
    const AppLogger logger("DiarizerModels");
    logger.info("Loading predownloaded models");
    const auto config = configuration.value_or(defaultConfiguration());
    const auto start = DiarizerModelsClock::now();
    auto segmentation = MLModel::load(localSegmentationModel, config);
    auto embedding = MLModel::load(localEmbeddingModel, config);
    return DiarizerModels{std::move(segmentation), std::move(embedding), diarizerModelsSecondsSince(start)};
}

}  // namespace teglo
