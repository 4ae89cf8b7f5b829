#include "TegloAudio/TTS/Chatterbox/ChatterboxModels.hpp"

#include <tuple>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

const AppLogger& chatterboxModelsLogger() {
    static const AppLogger logger(AppLogger::defaultSubsystem(), "ChatterboxModels");
    return logger;
}

fs::path defaultCacheRoot() {
    const fs::path root = TtsCacheDirectory::ensure() / "Models";
    FileManager::createDirectory(root, true);
    return root;
}

void ensureAuxAssets(const fs::path& repoDir, const HubCallOptions& options) {
    for (const auto& path : ModelNames::Chatterbox::auxFiles()) {
        const fs::path destination = repoDir / path;
        if (FileManager::fileExists(destination)) continue;
        FileManager::createDirectory(destination.parent_path(), true);
        const std::string url = ModelRegistry::resolveModel(remotePath(Repo::chatterbox), path, "main");
        const std::string bytes =
            AssetDownloader::fetchData(url, "chatterbox " + path, HFClient::session(), chatterboxModelsLogger(), options.token);
        FileManager::writeAtomically(destination, bytes);
    }
}

using AuxAssets = std::tuple<std::shared_ptr<const ChatterboxTokenizer>, std::shared_ptr<const ChatterboxTables>,
                             std::shared_ptr<const ChatterboxTables::Voice>>;

AuxAssets loadAux(const fs::path& repoDir) {
    auto tokenizer = std::make_shared<const ChatterboxTokenizer>(repoDir / ModelNames::Chatterbox::tokenizerFile);
    auto tables = std::make_shared<const ChatterboxTables>(ChatterboxTables::load(repoDir / ModelNames::Chatterbox::tablesFile));
    auto voice = std::make_shared<const ChatterboxTables::Voice>(
        ChatterboxTables::loadVoice(repoDir / ModelNames::Chatterbox::defaultVoiceFile));
    ChatterboxTables::validate(*tables, *voice);
    tokenizer->validate(tables->textEmb.rows);
    return {std::move(tokenizer), std::move(tables), std::move(voice)};
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

ChatterboxModels ChatterboxModels::load(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler,
                                        const HubCallOptions& options) {
    const AppLogger& logger = chatterboxModelsLogger();
    const fs::path base = directory ? *directory : defaultCacheRoot();
    const fs::path repoDir = base / folderName(Repo::chatterbox);

    bool missing = false;
    for (const auto& name : ModelNames::Chatterbox::requiredModels())
        if ((missing = !FileManager::fileExists(repoDir / name))) break;
    if (!missing)
        for (const auto& path : ModelNames::Chatterbox::auxFiles())
            if ((missing = !FileManager::fileExists(repoDir / path))) break;

    if (missing) {
        logger.info("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026");
        ModelHub::download(Repo::chatterbox, base, std::nullopt, {}, DownloadConfig::default_, progressHandler, options);
        ensureAuxAssets(repoDir, options);
    } else {
        logger.info("Chatterbox assets found in cache at " + repoDir.string());
    }

    ChatterboxModels models;
    MLModelConfiguration configuration;
    configuration.computeUnits = MLComputeUnits::cpuAndGPU;
    daxel::checkCancellation(options.token);
    models.prefill = MLModel::load(repoDir / ModelNames::Chatterbox::prefillFile, configuration);
    models.decode = MLModel::load(repoDir / ModelNames::Chatterbox::decodeFile, configuration);
    models.flow = MLModel::load(repoDir / ModelNames::Chatterbox::flowFile, configuration);
    models.vocoder = MLModel::load(repoDir / ModelNames::Chatterbox::vocoderFile, configuration);

    AuxAssets aux;
    try {
        aux = loadAux(repoDir);
    } catch (...) {
        const auto error = std::current_exception();
        if (ModelHub::offlineMode()) {
            logger.warning("Offline mode: aux assets failed to load and re-fetch blocked. " + describe(error));
            throw;
        }
        if (RetryPolicy::isCancellation(error)) throw;
        logger.warning("Aux assets failed to load (" + describe(error) + "); re-fetching");
        for (const auto& path : ModelNames::Chatterbox::auxFiles()) {
            std::error_code ignored;
            fs::remove(repoDir / path, ignored);
        }
        ensureAuxAssets(repoDir, options);
        aux = loadAux(repoDir);
    }
    std::tie(models.tokenizer, models.tables, models.voice) = std::move(aux);
    models.repoDir = repoDir;
    return models;
}

}  // namespace teglo
