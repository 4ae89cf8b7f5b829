#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ResourceDownloader.hpp"

#include <string>

#include "DaxelCore/Support/Cancellation.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo::StyleTTS2ResourceDownloader {

namespace fs = std::filesystem;

namespace {

constexpr const char* lexiconFile = "us_lexicon_cache.json";
constexpr const char* kokoroRemoteRepo = "TegloInference/kokoro-82m-coreml";

std::string currentErrorText() { return localizedDescription(std::current_exception()); }

bool allPresent(const fs::path& folder, const ModelNameSet& names) {
    for (const auto& name : names)
        if (!FileManager::fileExists(folder / name)) return false;
    return true;
}

}  // namespace

const AppLogger& logger() {
    static const AppLogger log("StyleTTS2ResourceDownloader");
    return log;
}

fs::path defaultCacheRoot() {
    const fs::path root = TtsCacheDirectory::ensure() / "Models";
    if (!FileManager::fileExists(root)) FileManager::createDirectory(root, true);
    return root;
}

fs::path ensureDefaultModels(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler,
                             const HubCallOptions& options) {
    const fs::path root = directory ? *directory : defaultCacheRoot();
    const fs::path modelFolder = root / folderName(Repo::styletts2);
    if (allPresent(modelFolder, ModelNames::StyleTTS2::requiredModels())) {
        logger().info("StyleTTS2 default models found in cache at " + modelFolder.string());
        return modelFolder;
    }
    logger().info("Downloading StyleTTS2 LibriTTS models (iteration_3) from HuggingFace\u2026");
    try {
        ModelHub::download(Repo::styletts2, root, std::nullopt, {}, DownloadConfig::default_, progressHandler, options);
    } catch (...) {
        throw StyleTTS2Error::downloadFailed(currentErrorText());
    }
    return modelFolder;
}

void ensureBucket(int64_t forT, const fs::path& modelFolder, const HubCallOptions& options) {
    const auto names = ModelNames::StyleTTS2::bucketModels(static_cast<int>(forT));
    if (names.empty() || forT != static_cast<int>(forT)) throw StyleTTS2Error::noBucketAvailable(forT);
    size_t missing = 0;
    for (const auto& name : names)
        if (!FileManager::fileExists(modelFolder / name)) ++missing;
    if (missing == 0) return;
    const std::string size = std::to_string(forT);
    logger().info("Fetching StyleTTS2 bucket T=" + size + " (" + std::to_string(missing) + " bundles)");
    // The hub puts the repository's files under its local folder, so the root is that folder's parent.
    const fs::path root = modelFolder.parent_path();
    try {
        ModelHub::download(Repo::styletts2, root, "t" + size, {}, DownloadConfig::default_, {}, options);
    } catch (...) {
        throw StyleTTS2Error::downloadFailed("bucket T=" + size + " \u2014 " + currentErrorText());
    }
}

void ensureG2PAssets(const std::optional<fs::path>& directory, const DownloadProgressHandler& progressHandler,
                     const HubCallOptions& options) {
    const fs::path root = directory ? *directory : defaultCacheRoot();
    if (allPresent(root / folderName(Repo::kokoro), ModelNames::G2P::requiredModels())) return;
    logger().info("Downloading kokoro G2P CoreML assets (g2p-only variant) from HuggingFace\u2026");
    try {
        ModelHub::download(Repo::kokoro, root, std::string("g2p-only"), {}, DownloadConfig::default_, progressHandler,
                           options);
    } catch (...) {
        throw StyleTTS2Error::downloadFailed("kokoro G2P assets: " + currentErrorText());
    }
}

fs::path ensureLexiconCache(std::stop_token token) {
    const fs::path folder = defaultCacheRoot() / folderName(Repo::kokoro);
    FileManager::createDirectory(folder, true);
    const fs::path file = folder / lexiconFile;
    if (FileManager::fileExists(file)) return folder;
    try {
        AssetDownloader::ensure({lexiconFile, ModelRegistry::resolveModel(kokoroRemoteRepo, lexiconFile, "main"), file,
                                 true, AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)},
                                HFClient::session(), logger(), token);
    } catch (...) {
        daxel::checkCancellation(token);
        throw StyleTTS2Error::downloadFailed(std::string(lexiconFile) + ": " + currentErrorText());
    }
    return folder;
}

}  // namespace teglo::StyleTTS2ResourceDownloader
