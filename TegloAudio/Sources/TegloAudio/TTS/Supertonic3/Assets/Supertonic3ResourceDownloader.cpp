#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ResourceDownloader.hpp"

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo::Supertonic3ResourceDownloader {

namespace fs = std::filesystem;

namespace {

const AppLogger& logger() {
    static const AppLogger log(AppLogger::defaultSubsystem(), "Supertonic3ResourceDownloader");
    return log;
}

fs::path cacheRoot(const std::optional<fs::path>& directory) {
    if (directory) return *directory;
    const fs::path root = TtsCacheDirectory::ensure() / "Models";
    if (!FileManager::fileExists(root)) FileManager::createDirectory(root, true);
    return root;
}

const DownloadConfig hubSettings{1800, 1048576, 120, 4};

}  // namespace

fs::path ensureModels(const std::optional<fs::path>& directory, const std::optional<std::string>& veVariant,
                      const DownloadProgressHandler& progressHandler, const HubCallOptions& options) {
    const fs::path root = cacheRoot(directory);
    const fs::path repoDir = root / folderName(Repo::supertonic3);
    bool present = true;
    for (const auto& file : ModelNames::Supertonic3::requiredFiles(veVariant))
        if (!(present = FileManager::fileExists(repoDir / file))) break;
    if (present) {
        logger().info("Supertonic-3 assets found in cache at " + repoDir.string());
        return repoDir;
    }
    logger().info("Downloading Supertonic-3 CoreML assets from HuggingFace\u2026");
    try {
        ModelHub::download(Repo::supertonic3, root, veVariant, {}, hubSettings, progressHandler, options);
    } catch (const std::exception& error) {
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        throw Supertonic3Error::downloadFailed(error.what());
    }
    return repoDir;
}

fs::path downloadVoiceStyle(Supertonic3Voice voice, const std::optional<fs::path>& directory,
                            const DownloadProgressHandler& progressHandler, const HubCallOptions& options) {
    const fs::path repoDir = cacheRoot(directory) / folderName(Repo::supertonic3);
    const std::string raw(rawValue(voice));
    const std::string wanted = fileName(voice);
    const fs::path file = repoDir / wanted;
    if (FileManager::fileExists(file)) {
        logger().info("Supertonic-3 voice " + raw + " found in cache");
        return file;
    }
    logger().info("Downloading Supertonic-3 voice " + raw + " from HuggingFace\u2026");
    try {
        ModelHub::download(Repo::supertonic3, "voice_styles", repoDir, hubSettings, progressHandler,
                           [&wanted](const std::string& path) { return path != wanted; }, options);
    } catch (const std::exception& error) {
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        throw Supertonic3Error::downloadFailed("voice " + raw + ": " + error.what());
    }
    if (!FileManager::fileExists(file)) throw Supertonic3Error::downloadFailed("voice " + raw + " missing after download");
    return file;
}

Supertonic3VoiceStyle loadVoiceStyle(Supertonic3Voice voice, const std::optional<fs::path>& directory,
                                     const DownloadProgressHandler& progressHandler, const HubCallOptions& options) {
    return Supertonic3VoiceStyle::load(downloadVoiceStyle(voice, directory, progressHandler, options));
}

}  // namespace teglo::Supertonic3ResourceDownloader
