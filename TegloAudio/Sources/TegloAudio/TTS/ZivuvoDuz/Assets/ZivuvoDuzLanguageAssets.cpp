// The language front ends' assets of the Kokoro resource downloader.

#include <mutex>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzResourceDownloader.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Japanese/JapaneseMecabDictionary.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzConstants.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Files/MappedFile.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo::ZivuvoDuzResourceDownloader {

namespace fs = std::filesystem;
namespace K = ZivuvoDuzConstants;

namespace {

constexpr const char* englishLexiconFile = "us_lexicon_cache.json";

std::string errorTextH88() { return localizedDescription(std::current_exception()); }

std::string resolvedAddress(const std::string& pathInRepository) {
    return ModelRegistry::resolveModel(K::g2pRemoteRepo, pathInRepository, "main");
}

void ensureFolder(const fs::path& folder) {
    if (!FileManager::fileExists(folder)) FileManager::createDirectory(folder, true);
}

/// Fetches one file of `remoteSubdir` to `folder`/`name` unless it is there, logging the
/// "Cached" line; failures pass on.
void fetchMissingFile(const fs::path& folder, const std::string& remoteSubdir, const std::string& name,
                      const std::string& descriptionPrefix, const std::string& downloadingLine, std::stop_token token) {
    const fs::path destination = folder / name;
    if (FileManager::fileExists(destination)) return;
    if (!downloadingLine.empty())
        logger().info(downloadingLine + " '" + name + "' from " + K::g2pRemoteRepo + "/" + remoteSubdir + "/...");
    const std::string bytes = fetchRepositoryFile(remoteSubdir + "/" + name, descriptionPrefix + name, std::move(token));
    FileManager::writeAtomically(destination, bytes);
    logger().info("Cached " + name + " (" + std::to_string(bytes.size() / 1024) + " KB)");
}

std::mutex& validatorMutex() {
    static std::mutex mutex;
    return mutex;
}

JapaneseAssetValidator& installedValidator() {
    static JapaneseAssetValidator validator;
    return validator;
}

std::string plainDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

fs::path sharedDirectory(const std::optional<fs::path>& directory) {
    return modelsRoot(directory) / folderName(Repo::kokoro);
}

fs::path ensureLexiconCache(const std::string& name, const std::optional<fs::path>& directory, std::stop_token token) {
    const fs::path shared = sharedDirectory(directory);
    FileManager::createDirectory(shared, true);
    const fs::path destination = shared / name;
    if (FileManager::fileExists(destination)) return destination;
    AssetDownloader::ensure({name, resolvedAddress(name), destination, true,
                             AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)},
                            HFClient::session(), logger(), std::move(token));
    return destination;
}

std::optional<fs::path> ensureEnglishLexicon(const std::optional<fs::path>& directory, std::stop_token token) {
    try {
        return ensureLexiconCache(englishLexiconFile, directory, token);
    } catch (...) {
        daxel::checkCancellation(token);
        logger().warning("English lexicon cache unavailable (" + errorTextH88() + ") — falling back to BART G2P only");
        return std::nullopt;
    }
}

void ensureG2PAssets(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler,
                     const HubCallOptions& options) {
    const fs::path models = modelsRoot(directory);
    const fs::path shared = models / folderName(Repo::kokoro);
    for (const auto& name : ModelNames::G2P::requiredModels()) {
        if (FileManager::fileExists(shared / name)) continue;
        logger().info("Downloading shared kokoro G2P assets from HuggingFace...");
        ModelHub::download(Repo::kokoro, models, std::string("g2p-only"), {}, DownloadConfig::default_, progressHandler,
                           options);
        return;
    }
}

void ensureMultilingualG2PAssets(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler,
                                 const HubCallOptions& options) {
    const fs::path shared = sharedDirectory(directory);
    static const char* const bundleFiles[] = {"coremldata.bin", "model.mil", "metadata.json", "weights/weight.bin",
                                              "analytics/coremldata.bin"};
    for (const auto& name : ModelNames::MultilingualG2P::requiredModels()) {  // a sorted set
        bool complete = true;
        for (const char* file : bundleFiles) complete = complete && FileManager::fileExists(shared / name / file);
        if (complete) continue;
        logger().info("Downloading " + name + " from HuggingFace...");
        ModelHub::download(Repo::kokoro, name, shared, DownloadConfig::default_, progressHandler, {}, options);
    }
}

fs::path ensureMandarinG2P(const fs::path& repoDirectory, const DownloadProgressHandler&, std::stop_token token) {
    const fs::path folder = repoDirectory / K::g2pSubdir;
    ensureFolder(folder);
    for (const char* name : {K::g2pPinyinPhrasesRemoteFile, K::g2pPinyinSingleRemoteFile})
        fetchMissingFile(folder, K::g2pRemoteSubdir, name, "Mandarin G2P asset ", "Downloading Mandarin G2P asset", token);
    return folder;
}

std::optional<fs::path> ensureMandarinJiebaHmm(const fs::path& repoDirectory, std::stop_token token) {
    const fs::path folder = repoDirectory / K::g2pSubdir;
    try {
        ensureFolder(folder);
    } catch (...) {
        logger().warning("Could not create jieba HMM cache dir: " + errorTextH88());
        return std::nullopt;
    }
    for (const char* name : {K::jiebaHmmStartRemoteFile, K::jiebaHmmTransRemoteFile, K::jiebaHmmEmitRemoteFile}) {
        try {
            fetchMissingFile(folder, K::g2pRemoteSubdir, name, "jieba HMM asset ", "Downloading jieba HMM asset", token);
        } catch (...) {
            daxel::checkCancellation(token);
            logger().warning(std::string("Jieba HMM asset '") + name + "' unavailable (" + errorTextH88() +
                             "); HMM segmentation disabled.");
            return std::nullopt;
        }
    }
    return folder;
}

std::optional<fs::path> ensureMandarinG2pw(const fs::path& repoDirectory, std::stop_token token) {
    const fs::path folder = repoDirectory / K::g2pwSubdir;
    try {
        ensureFolder(folder);
    } catch (...) {
        logger().info("g2pW assets unavailable (could not create cache dir: " + errorTextH88() + ")");
        return std::nullopt;
    }
    for (const char* name : {K::g2pwVocabRemoteFile, K::g2pwPolyphonicCharsRemoteFile}) {
        try {
            fetchMissingFile(folder, K::g2pwRemoteSubdir, name, "Mandarin g2pW asset ", "", token);
        } catch (...) {
            daxel::checkCancellation(token);
            logger().info(std::string("g2pW asset '") + name + "' unavailable (" + errorTextH88() +
                          ") — Mandarin G2P will run dict-only");
            return std::nullopt;
        }
    }
    const fs::path bundle = folder / K::g2pwModelBundle;
    if (FileManager::fileExists(bundle)) return folder;
    logger().info("g2pW CoreML bundle missing at " + bundle.string() + " — Mandarin G2P will run dict-only");
    return std::nullopt;
}

void setJapaneseAssetValidator(JapaneseAssetValidator validator) {
    std::lock_guard lock(validatorMutex());
    installedValidator() = std::move(validator);
}

void validateJapaneseAsset(const std::string& name, const fs::path& file) {
    JapaneseAssetValidator validator;
    {
        std::lock_guard lock(validatorMutex());
        validator = installedValidator();
    }
    // Without a check of the caller's, the dictionary reader's own: a lexicon, the character
    // categories and the cost matrix are read by their layout, any other file must not be empty.
    if (validator) validator(name, file);
    else JapaneseMecabDictionary::validateAsset(name, file);
}

fs::path ensureJapaneseG2P(const fs::path& repoDirectory, std::stop_token token) {
    const fs::path folder = repoDirectory / K::g2pSubdir;
    ensureFolder(folder);
    for (const auto& name : K::japaneseG2PFiles()) {
        const fs::path destination = folder / name;
        if (FileManager::fileExists(destination)) {
            try {
                validateJapaneseAsset(name, destination);
                continue;
            } catch (...) {
                logger().warning("Cached Japanese G2P asset '" + name + "' rejected (" +
                                 plainDescription(std::current_exception()) + "); re-downloading");
                std::error_code ignored;
                fs::remove_all(destination, ignored);
            }
        }
        logger().info("Downloading Japanese G2P asset '" + name + "' from " + K::g2pRemoteRepo + "/" +
                      K::japaneseG2PRemoteSubdir + "/...");
        AssetDownloader::ensure({"Japanese G2P asset " + name,
                                 resolvedAddress(std::string(K::japaneseG2PRemoteSubdir) + "/" + name), destination, true,
                                 AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover)},
                                HFClient::session(), logger(), token);
    }
    return folder;
}

}  // namespace teglo::ZivuvoDuzResourceDownloader
