#include "TegloAudio/Diarizer/Sortformer/Offline/OfflineSortformerModels.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {

namespace {
const AppLogger& offlineModelsLogger() {
    static const AppLogger log("OfflineSortformerModels");
    return log;
}

double offlineSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

OfflineSortformerModels::OfflineSortformerModels(OfflineSortformerConfig config, std::shared_ptr<MLModel> main,
                                                 double compilationDuration)
    : mainModel(std::move(main)), compilationDuration(compilationDuration), config(config),
      memoryOptimizer(std::make_shared<ANEMemoryOptimizer>()) {
    melArray = memoryOptimizer->createAlignedArray({1, config.melFeatures, config.windowMelFrames()},
                                                   MLMultiArrayDataType::float32);
    melLengthArray = memoryOptimizer->createAlignedArray({1}, MLMultiArrayDataType::int32);
}

std::vector<float> OfflineSortformerModels::runOffline(std::span<const float> melTimeMajor, int64_t validMelFrames) const {
    const int64_t bands = config.melFeatures;
    const int64_t window = config.windowMelFrames();
    const auto held = static_cast<int64_t>(melTimeMajor.size()) / bands;
    const int64_t n = std::max<int64_t>(0, std::min({window, validMelFrames, held}));

    // The aligned layout keeps every band's frames in one run; the band stride may pad it.
    auto* mel = static_cast<float*>(melArray->dataPointer());
    const int64_t bandStride = melArray->strides()[1];
    for (int64_t j = 0; j < bands; ++j) {
        float* row = mel + j * bandStride;
        const float* from = melTimeMajor.data() + j;
        for (int64_t i = 0; i < n; ++i) row[i] = from[i * bands];
        std::fill(row + n, row + window, 0.0f);
    }
    (*melLengthArray)[0] = static_cast<double>(static_cast<int32_t>(n));

    const MLDictionaryFeatureProvider inputs(MLArrayMap{{"mel", melArray}, {"mel_length", melLengthArray}});
    const auto outputs = mainModel->prediction(inputs);
    const auto preds = outputs->multiArray("speaker_preds");
    if (!preds || preds->dataType() != MLMultiArrayDataType::float32)
        throw SortformerError::inferenceFailed("Missing speaker_preds");
    return sortformerScalars(*preds);
}

OfflineSortformerModels OfflineSortformerModels::load(const OfflineSortformerConfig& config,
                                                      const std::filesystem::path& modelPath,
                                                      MLComputeUnits computeUnits) {
    const auto start = std::chrono::steady_clock::now();
    MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    std::shared_ptr<MLModel> model;
    if (modelPath.extension() == ".mlmodelc") {
        model = MLModel::load(modelPath, configuration);
    } else {
        const auto compiled = MLModel::compileModel(modelPath);
        std::error_code ignored;
        try {
            model = MLModel::load(compiled, configuration);
        } catch (...) {
            std::filesystem::remove_all(compiled.parent_path(), ignored);
            throw;
        }
        std::filesystem::remove_all(compiled.parent_path(), ignored);
    }
    const double elapsed = offlineSecondsSince(start);
    offlineModelsLogger().info("Loaded offline Sortformer model in " + formatSeconds("%.2f", elapsed) + "s (computeUnits=" +
                        std::to_string(static_cast<int64_t>(computeUnits)) + ")");
    return OfflineSortformerModels(config, std::move(model), elapsed);
}

OfflineSortformerModels OfflineSortformerModels::loadFromHuggingFace(const OfflineSortformerConfig& config,
                                                                     std::optional<std::filesystem::path> cacheDirectory,
                                                                     MLComputeUnits computeUnits,
                                                                     const DownloadProgressHandler& progressHandler) {
    const auto start = std::chrono::steady_clock::now();
    const auto base = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    const auto name = ModelNames::Sortformer::offlineBundle(config.precision);
    offlineModelsLogger().info("Downloading offline Sortformer model: " + name + "...");
    // The bundle is named as the variant too: without one the repository's required set is every
    // streaming model, which this diarizer does not need.
    auto models = ModelHub::loadModels(Repo::sortformer, {name}, base, computeUnits, name, DownloadConfig::default_,
                                       progressHandler);
    const auto it = models.find(name);
    if (it == models.end() || !it->second)
        throw SortformerError::modelLoadFailed("Failed to load offline Sortformer model from HuggingFace");
    const double elapsed = offlineSecondsSince(start);
    offlineModelsLogger().info("Offline Sortformer model loaded from HuggingFace in " + formatSeconds("%.2f", elapsed) + "s");
    return OfflineSortformerModels(config, it->second, elapsed);
}

}  // namespace teglo
