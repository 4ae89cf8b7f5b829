#include "TegloAudio/ASR/Paraformer/ParaformerModels.hpp"

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Shared/IdVocabularyFile.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/CompiledModelLoading.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace {

namespace fs = std::filesystem;
namespace ParaformerNames = ModelNames::ParaformerZh;

const AppLogger& paraformerModelsLogger() {
    static const AppLogger logger("ParaformerModels");
    return logger;
}

std::shared_ptr<MLModel> paraformerBundle(const std::string& name, const fs::path& folder, const MLModelConfiguration& configuration) {
    auto model = CompiledModelLoading::load(folder, name, configuration);
    if (!model) throw ASRError::processingFailed("Paraformer model not found: " + name);
    return model;
}

}  // namespace

int64_t ParaformerConfig::pickEncoderBucket(int64_t frames) {
    for (int64_t bucket : encoderBuckets)
        if (bucket >= frames) return bucket;
    return encoderBuckets.back();
}

std::set<std::string> ParaformerModels::requiredFiles(ParaformerPrecision precision) {
    const bool int8 = precision == ParaformerPrecision::int8;
    return {ParaformerNames::preprocessorFile, int8 ? ParaformerNames::encoderInt8File : ParaformerNames::encoderFile, ParaformerNames::cifAlphasFile,
            int8 ? ParaformerNames::decoderInt8File : ParaformerNames::decoderFile, ParaformerNames::vocabularyFile};
}

fs::path ParaformerModels::download(ParaformerPrecision precision, bool force, const DownloadProgressHandler& progressHandler,
                                    const ModelHub::CallOptions& options) {
    const fs::path root = MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = root / "paraformer-large-zh";
    if (force) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (modelsExist(folder, precision)) {
        paraformerModelsLogger().info("Paraformer models already present at: " + folder.string());
        return folder;
    }
    paraformerModelsLogger().info("Downloading Paraformer models from HuggingFace...");
    ModelHub::download(Repo::paraformerLargeZh, root, std::nullopt, {}, DownloadConfig::default_, progressHandler, options);
    paraformerModelsLogger().info("Successfully downloaded Paraformer models");
    return folder;
}

bool ParaformerModels::modelsExist(const fs::path& folder, ParaformerPrecision precision) {
    return ModelCache::incompleteFiles(folder, requiredFiles(precision)).empty();
}

ParaformerModels ParaformerModels::load(const fs::path& folder, ParaformerPrecision precision) {
    const auto cpu = MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuOnly);
    const auto neural = MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine);
    const bool int8 = precision == ParaformerPrecision::int8;
    ParaformerModels models;
    models.preprocessor = paraformerBundle(ParaformerNames::preprocessor, folder, cpu);
    models.encoder = paraformerBundle(int8 ? ParaformerNames::encoderInt8 : ParaformerNames::encoder, folder, neural);
    models.cifAlphas = paraformerBundle(ParaformerNames::cifAlphas, folder, neural);
    models.decoder = paraformerBundle(int8 ? ParaformerNames::decoderInt8 : ParaformerNames::decoder, folder, neural);
    models.vocabulary = readIdVocabularyFile(folder / ParaformerNames::vocabularyFile);
    paraformerModelsLogger().info("Loaded Paraformer (encoder/decoder: " + std::string(daxel::enumText(precision)) + ", vocab: " +
                                  std::to_string(models.vocabulary.size()) + ")");
    return models;
}

ParaformerModels ParaformerModels::downloadAndLoad(ParaformerPrecision precision, const DownloadProgressHandler& progressHandler,
                                                   const ModelHub::CallOptions& options) {
    const fs::path root = MLModelConfigurationUtils::defaultModelsDirectory();
    return ModelHub::loadWithRecovery<ParaformerModels>(Repo::paraformerLargeZh, root, requiredFiles(precision), std::nullopt,
                                                        DownloadConfig::default_, progressHandler,
                                                        [&] { return load(root / "paraformer-large-zh", precision); }, options);
}

}  // namespace teglo
