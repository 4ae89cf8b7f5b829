#include "TegloAudio/ASR/Canary/CanaryModels.hpp"

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/CompiledModelLoading.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

namespace fs = std::filesystem;

const AppLogger& canaryModelsLogger() {
    static const AppLogger logger("CanaryModels");
    return logger;
}

std::shared_ptr<MLModel> loadCanaryBundle(const std::string& name, const fs::path& folder, const MLModelConfiguration& configuration) {
    auto model = CompiledModelLoading::load(folder, name, configuration);
    if (!model) throw ASRError::processingFailed("Canary model not found: " + name);
    return model;
}

}  // namespace

std::string canaryEncoderName(CanaryPrecision precision) {
    switch (precision) {
        case CanaryPrecision::int4: return ModelNames::Canary::encoderInt4;
        case CanaryPrecision::fp16: return ModelNames::Canary::encoder;
        case CanaryPrecision::int8: break;
    }
    return ModelNames::Canary::encoderInt8;
}

std::string canaryDecoderName(CanaryPrecision precision) {
    switch (precision) {
        case CanaryPrecision::int4: return ModelNames::Canary::decoderInt4;
        case CanaryPrecision::fp16: return ModelNames::Canary::decoder;
        case CanaryPrecision::int8: break;
    }
    return ModelNames::Canary::decoderInt8;
}

fs::path CanaryModels::modelsRootDirectory() { return MLModelConfigurationUtils::defaultModelsDirectory(); }

fs::path CanaryModels::download(CanaryPrecision precision, bool force, const DownloadProgressHandler& progressHandler,
                                const ModelHub::CallOptions& options) {
    const fs::path root = modelsRootDirectory();
    const fs::path folder = root / "canary-1b-v2";
    if (force) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (modelsExist(folder, precision)) {
        canaryModelsLogger().info("Canary models already present at: " + folder.string());
        return folder;
    }
    const std::string variant = std::string(daxel::enumText(precision));
    canaryModelsLogger().info("Downloading Canary models (" + variant + ") from HuggingFace...");
    const DownloadConfig config{1800, 1 << 20, 120, 4};
    ModelHub::download(Repo::canary1bV2, root, variant, {}, config, progressHandler, options);
    canaryModelsLogger().info("Successfully downloaded Canary models");
    return folder;
}

CanaryModels CanaryModels::load(const fs::path& folder, CanaryPrecision precision) {
    const auto preprocessorConfiguration = MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuOnly);
    const auto encoderDecoderConfiguration = MLModelConfigurationUtils::defaultConfiguration(
        precision == CanaryPrecision::int8 ? MLComputeUnits::cpuOnly : MLComputeUnits::cpuAndNeuralEngine);
    const auto projectionConfiguration = MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine);
    CanaryModels models;
    models.preprocessor = loadCanaryBundle(ModelNames::Canary::preprocessor, folder, preprocessorConfiguration);
    models.encoder = loadCanaryBundle(canaryEncoderName(precision), folder, encoderDecoderConfiguration);
    models.decoder = loadCanaryBundle(canaryDecoderName(precision), folder, encoderDecoderConfiguration);
    models.projection = loadCanaryBundle(ModelNames::Canary::projection, folder, projectionConfiguration);
    models.tokenizer = std::make_shared<Tokenizer>(folder / ModelNames::Canary::vocabularyFile);
    canaryModelsLogger().info("Loaded Canary (encoder/decoder: " + std::string(daxel::enumText(precision)) + ")");
    return models;
}

CanaryModels CanaryModels::downloadAndLoad(CanaryPrecision precision, const DownloadProgressHandler& progressHandler,
                                           const ModelHub::CallOptions& options) {
    return load(download(precision, false, progressHandler, options), precision);
}

bool CanaryModels::modelsExist(const fs::path& folder, CanaryPrecision precision) {
    for (const auto& name : ModelNames::Canary::requiredModels(precision)) {
        std::error_code failure;
        if (!fs::exists(folder / name, failure)) return false;
    }
    return true;
}

}  // namespace teglo
