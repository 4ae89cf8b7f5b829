#include "TegloAudio/TTS/NeuTts/NeuTtsModels.hpp"

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsConstants.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {


namespace {

const AppLogger& neuTtsModelsLogger() {
    static const AppLogger logger(AppLogger::defaultSubsystem(), "NeuTtsModels");
    return logger;
}

std::filesystem::path neuTtsCacheRoot() {
    const std::filesystem::path root = TtsCacheDirectory::ensure() / "Models";
    if (!FileManager::fileExists(root)) FileManager::createDirectory(root, true);
    return root;
}

std::string neuTtsReferencePath(std::string_view speaker) { return "samples/" + std::string(speaker) + ".json"; }

/// The three model folders, the tokenizer, then the four voice references.
std::vector<std::string> neuTtsRequiredEntries() {
    std::vector<std::string> names{ModelNames::NeuTts::prefillFile, ModelNames::NeuTts::decodeFile,
                                   ModelNames::NeuTts::codecFile, ModelNames::NeuTts::tokenizerFile};
    for (const auto speaker : NeuTtsConstants::speakers) names.push_back(neuTtsReferencePath(speaker));
    return names;
}

void ensureSpeakerReferences(const std::filesystem::path& repoDir, const HubCallOptions& options) {
    FileManager::createDirectory(repoDir / "samples", true);
    for (const auto speaker : NeuTtsConstants::speakers) {
        const std::string path = neuTtsReferencePath(speaker);
        if (FileManager::fileExists(repoDir / path)) continue;
        const std::string url = ModelRegistry::resolveModel(remotePath(Repo::neuTts), path, "main");
        AssetDownloader::fetchToFile(url, "neutts " + path, repoDir / path, HFClient::session(),
                                     neuTtsModelsLogger(), options.token);
    }
}

std::shared_ptr<MLModel> loadNeuTtsModel(const std::filesystem::path& bundle, MLComputeUnits units) {
    MLModelConfiguration configuration;
    configuration.computeUnits = units;
    return MLModel::load(bundle, configuration);
}

}  // namespace

NeuTtsModels NeuTtsModels::load(const std::optional<std::filesystem::path>& directory, const DownloadProgressHandler& progressHandler,
                                const HubCallOptions& options) {
    const AppLogger& logger = neuTtsModelsLogger();
    const std::filesystem::path root = directory ? *directory : neuTtsCacheRoot();
    const std::filesystem::path repoDir = root / folderName(Repo::neuTts);

    bool missing = false;
    for (const auto& name : neuTtsRequiredEntries())
        if ((missing = !FileManager::fileExists(repoDir / name))) break;
    if (missing) {
        logger.info("Downloading NeuTTS-2E CoreML assets from HuggingFace\u2026");
        ModelHub::download(Repo::neuTts, root, std::nullopt, {}, DownloadConfig::default_, progressHandler, options);
        ensureSpeakerReferences(repoDir, options);
    } else {
        logger.info("NeuTTS-2E assets found in cache at " + repoDir.string());
    }

    daxel::checkCancellation(options.token);
    NeuTtsModels models;
    models.prefill = loadNeuTtsModel(repoDir / ModelNames::NeuTts::prefillFile, MLComputeUnits::all);
    models.decode = loadNeuTtsModel(repoDir / ModelNames::NeuTts::decodeFile, MLComputeUnits::cpuAndGPU);
    models.codec = loadNeuTtsModel(repoDir / ModelNames::NeuTts::codecFile, MLComputeUnits::cpuAndNeuralEngine);
    models.tokenizer = std::make_shared<const NeuTtsBpeTokenizer>(repoDir / ModelNames::NeuTts::tokenizerFile);
    models.repoDir = repoDir;
    return models;
}

}  // namespace teglo
