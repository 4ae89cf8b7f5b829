#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzModelCacheMigration.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzVoicePack.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::ZivuvoDuzResourceDownloader {

namespace fs = std::filesystem;

namespace {

std::string kilobytes(std::size_t bytes) { return std::to_string(bytes / 1024); }

ZivuvoDuzError voiceNotFoundH88(std::string_view voice, ZivuvoDuzVariant variant) {
    return ZivuvoDuzError(ZivuvoDuzError::VoiceNotFound{std::string(voice), variant, knownVoices(variant)});
}

}  // namespace

const AppLogger& logger() {
    static const AppLogger log("ZivuvoDuzResourceDownloader");
    return log;
}

fs::path modelsRoot(const std::optional<fs::path>& directory) {
    return directory ? *directory : TtsCacheDirectory::ensure() / modelsSubdirectory;
}

fs::path repositoryDirectory(ZivuvoDuzVariant variant, const std::optional<fs::path>& directory) {
    return modelsRoot(directory) / folderName(repo(variant));
}

ModelNameSet requiredFiles(ZivuvoDuzVariant variant) {
    switch (variant) {
        case ZivuvoDuzVariant::mandarin: return ModelNames::ZivuvoDuz::requiredModelsZh();
        case ZivuvoDuzVariant::japanese: return ModelNames::ZivuvoDuz::requiredModelsJa();
        case ZivuvoDuzVariant::english:
        case ZivuvoDuzVariant::spanish:
        case ZivuvoDuzVariant::french: break;
    }
    return ModelNames::ZivuvoDuz::requiredModels();
}

fs::path ensureModels(ZivuvoDuzVariant variant, const std::optional<fs::path>& directory,
                      const DownloadProgressHandler& progressHandler, const HubCallOptions& options) {
    const fs::path models = modelsRoot(directory);
    const fs::path repoDirectory = models / folderName(repo(variant));
    ZivuvoDuzModelCacheMigrationCoordinator::shared().repairIfNeeded(repo(variant), models, repoDirectory,
                                                                     progressHandler, options);
    const std::string what = "Kokoro models (" + std::string(rawValue(variant)) + ")";
    bool complete = true;
    for (const auto& name : requiredFiles(variant)) {
        std::error_code ignored;
        if (!fs::exists(repoDirectory / name, ignored)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        logger().info(what + " found in cache at " + repoDirectory.string());
        return repoDirectory;
    }
    logger().info("Downloading " + what + " from HuggingFace...");
    ModelHub::download(repo(variant), models, std::nullopt, {}, DownloadConfig::default_, progressHandler, options);
    return repoDirectory;
}

std::string reducedVoiceName(std::string_view voice) {
    std::string reduced;
    for (const auto character : daxel::Text::graphemes(voice)) {
        std::size_t offset = 0;
        const char32_t first = daxel::Text::decodeCodePoint(character, offset);
        if (first == U'_' || daxel::Text::isLetter(first) || daxel::Text::isNumber(first)) reduced += character;
    }
    return reduced;
}

std::string fetchRepositoryFile(const std::string& pathInRepository, const std::string& description,
                                std::stop_token token) {
    const std::string address =
        ModelRegistry::resolveModel(ZivuvoDuzConstants::g2pRemoteRepo, pathInRepository, "main");
    return AssetDownloader::fetchData(address, description, HFClient::session(), logger(), std::move(token));
}

fs::path ensureVoicePack(std::string_view voice, const fs::path& repoDirectory, ZivuvoDuzVariant variant,
                         std::stop_token token) {
    const std::string name = reducedVoiceName(voice);
    if (name.empty())
        throw ZivuvoDuzError(ZivuvoDuzError::DownloadFailed{"Invalid voice name: " + std::string(voice)});
    const std::string binaryPath = (useVoicesSubdir(variant) ? "voices/" : "") + name + ".bin";
    const fs::path destination = repoDirectory / binaryPath;
    if (FileManager::fileExists(destination)) return destination;
    if (!FileManager::fileExists(destination.parent_path()))
        FileManager::createDirectory(destination.parent_path(), true);
    const std::string variantName(rawValue(variant));
    logger().info("Downloading voice pack '" + name + "' (" + variantName + ") from HuggingFace...");

    try {
        const std::string bytes = fetchRepositoryFile(*subPath(repo(variant)) + "/" + binaryPath, name + " voice pack", token);
        if (bytes.size() == voicePackBytes) {
            FileManager::writeAtomically(destination, bytes);
            logger().info("Downloaded voice pack '" + name + "' (" + kilobytes(bytes.size()) + " KB)");
            return destination;
        }
    } catch (const ModelRegistry::Error&) {
    } catch (const AssetDownloader::Error&) {
    } catch (const PlatformError&) {
    }
    daxel::checkCancellation(token);
    if (useVoicesSubdir(variant)) throw voiceNotFoundH88(voice, variant);

    const std::string jsonPath = "voices/" + name + ".json";
    std::string json;
    std::string binary;
    try {
        json = fetchRepositoryFile(jsonPath, name + " voice pack (json)", token);
        binary = ZivuvoDuzVoicePack::loadFromJSON(json).binaryData();
    } catch (...) {
        daxel::checkCancellation(token);  // a stop is no missing voice
        throw voiceNotFoundH88(voice, variant);
    }
    FileManager::writeAtomically(destination, binary);
    logger().info("Converted voice pack '" + name + "' from " + jsonPath + " (" + kilobytes(json.size()) + " KB → " +
                  kilobytes(binary.size()) + " KB)");
    return destination;
}

}  // namespace teglo::ZivuvoDuzResourceDownloader
