#include "TegloAudio/TTS/Morvane/Assets/MorvaneResourceDownloader.hpp"

#include <string>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneError.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ResourceDownloader.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo::MorvaneResourceDownloader {

namespace fs = std::filesystem;

const AppLogger& logger() {
    static const AppLogger log("MorvaneResourceDownloader");
    return log;
}

Repo repo(MorvaneVariant variant) { return variant == MorvaneVariant::nano ? Repo::morvaneNano : Repo::morvaneMicro; }

fs::path ensureModels(MorvaneVariant variant, const std::optional<fs::path>& directory,
                      const DownloadProgressHandler& progressHandler, const HubCallOptions& options) {
    const Repo repository = repo(variant);
    // The synthesis engines share one default cache root.
    const fs::path root = directory ? *directory : StyleTTS2ResourceDownloader::defaultCacheRoot();
    const fs::path folder = root / folderName(repository);
    const std::string name(rawValue(variant));
    bool present = true;
    for (const auto& file : ModelNames::Morvane::requiredModels())
        if (!FileManager::fileExists(folder / file)) present = false;
    if (present) {
        logger().info("Morvane " + name + " models found in cache at " + folder.string());
        return folder;
    }
    logger().info("Downloading Morvane " + name + " CoreML models from HuggingFace\u2026");
    try {
        ModelHub::download(repository, root, std::nullopt, {}, DownloadConfig::default_, progressHandler, options);
    } catch (...) {
        throw MorvaneError::downloadFailed(localizedDescription(std::current_exception()));
    }
    return folder;
}

}  // namespace teglo::MorvaneResourceDownloader
