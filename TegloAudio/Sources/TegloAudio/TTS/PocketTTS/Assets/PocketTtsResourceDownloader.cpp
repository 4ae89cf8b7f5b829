#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsResourceDownloader.hpp"

#include <exception>
#include <functional>
#include <vector>

#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/AssetDownloader.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo::PocketTtsResourceDownloader {

namespace fs = std::filesystem;
namespace PocketTtsNames = ModelNames::PocketTTS;

namespace {

constexpr const char* bosBeforeVoiceFile = "bos_before_voice.bin";

std::string language(PocketTtsLanguage value) { return std::string(rawValue(value)); }
std::string packPath(PocketTtsLanguage value) { return repoSubdirectory(value); }
bool hasTwentyFourLayers(PocketTtsLanguage value) { return transformerLayers(value) == 24; }

std::string singleFileAddress(const std::string& pathInRepository) {
    return ModelRegistry::resolveModel(remotePath(Repo::pocketTts), pathInRepository, "main");
}

/// One small file of the repository: nothing when it exists, else one GET written atomically.
struct Backfill {
    fs::path target;
    std::string remotePath;
    std::string description;
    std::optional<std::string> notice;
    std::function<std::string(std::size_t bytes)> success;
};

void run(const Backfill& file, std::stop_token token) {
    if (FileManager::fileExists(file.target)) return;
    FileManager::createDirectory(file.target.parent_path(), true);
    const std::string address = singleFileAddress(file.remotePath);
    if (file.notice) logger().info(*file.notice);
    AssetDownloader::fetchToFile(address, file.description,
                                 file.target, HFClient::session(), logger(), token);
    logger().info(file.success(static_cast<std::size_t>(FileDownloader::fileSize(file.target))));
}

std::string describe(const std::exception_ptr& error) { return localizedDescription(error); }

void ensureBosBeforeVoice(PocketTtsLanguage lang, const fs::path& root, std::stop_token token) {
    run({root / PocketTtsNames::constantsBinDir / bosBeforeVoiceFile,
         packPath(lang) + "/" + PocketTtsNames::constantsBinDir + "/" + bosBeforeVoiceFile,
         std::string(bosBeforeVoiceFile) + " (" + language(lang) + ")",
         "Backfilling bos_before_voice.bin for cached " + language(lang) + " pack...",
         [](std::size_t n) { return "Wrote bos_before_voice.bin (" + std::to_string(n) + " bytes)"; }},
        token);
}

void ensureSpeakerProjWeight(PocketTtsLanguage lang, const fs::path& root, std::stop_token token) {
    try {
        run({root / PocketTtsNames::constantsBinDir / PocketTtsNames::speakerProjWeightFile,
             packPath(lang) + "/" + PocketTtsNames::constantsBinDir + "/" + PocketTtsNames::speakerProjWeightFile,
             std::string(PocketTtsNames::speakerProjWeightFile) + " (" + language(lang) + ")", std::nullopt,
             [lang](std::size_t n) {
                 return "Backfilled speaker_proj_weight.bin for " + language(lang) + " (" + std::to_string(n) + " bytes)";
             }},
            token);
    } catch (...) {
        logger().debug("No speaker_proj_weight.bin for " + language(lang) + " (" + describe(std::current_exception()) +
                       "); voice cloning there is unaffected or unsupported.");
    }
}

void tryEnsureEncoderRecoverPinv(const fs::path& repoDir, std::stop_token token) {
    try {
        run({repoDir / PocketTtsNames::encoderRecoverPinvFile, PocketTtsNames::encoderRecoverPinvFile, PocketTtsNames::encoderRecoverPinvFile,
             "Fetching encoder_recover_pinv.bin (voice-clone reprojection)...",
             [](std::size_t n) { return "Wrote encoder_recover_pinv.bin (" + std::to_string(n) + " bytes)"; }},
            token);
    } catch (...) {
        logger().warning("Failed to fetch encoder_recover_pinv.bin: " + describe(std::current_exception()) +
                         ". Non-English live voice cloning will not re-project correctly until it is available; other "
                         "paths are unaffected.");
    }
}

/// Deletes the gpu flow model of the other precision; never throws.
void removeUnusedFlowlmVariant(const fs::path& root, PocketTtsPrecision keeping) {
    const std::string unused = keeping == PocketTtsPrecision::int8 ? PocketTtsNames::flowlmStepFileName : PocketTtsNames::flowlmStepV2File;
    const fs::path folder = root / unused;
    if (!FileManager::fileExists(folder)) return;
    try {
        FileManager::removeItem(folder);
        logger().info("Removed unused PocketTTS variant on disk: " + unused);
    } catch (const std::exception& error) {
        logger().warning("Failed to remove unused PocketTTS variant " + unused + ": " + error.what());
    }
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isIncomplete(const fs::path& repoRoot, const std::string& relative) {
    return !ModelCache::incompleteFiles(repoRoot, {relative}).empty();
}

}  // namespace

const AppLogger& logger() {
    static const AppLogger log("PocketTtsResourceDownloader");
    return log;
}

fs::path baseFolder(const std::optional<fs::path>& directory) {
    return directory ? *directory : TtsCacheDirectory::ensure();
}

fs::path repositoryRoot(const fs::path& base) {
    return base / std::string(PocketTtsConstants::defaultModelsSubdirectory) / folderName(Repo::pocketTts);
}

fs::path languageRoot(const fs::path& repoRoot, PocketTtsLanguage lang) { return repoRoot / packPath(lang); }

bool shouldSkipAsset(std::string_view path, const ModelNameSet& required) {
    const auto parts = components(path);
    if (parts.empty()) return false;
    const std::string& last = parts.back();
    if (last == ".DS_Store" || last == "verify.wav") return true;
    if (endsWith(last, ".mlpackage") || path.find(".mlpackage/") != std::string_view::npos) return true;
    for (const auto& part : parts) {
        if (!endsWith(part, ".mlmodelc")) continue;
        if (!required.count(part)) return true;
        break;
    }
    for (const auto& part : parts)
        if (part == "constants") return true;
    return false;
}

fs::path ensureModels(PocketTtsLanguage lang, const std::optional<fs::path>& directory, PocketTtsPrecision precision,
                      PocketTtsModelPlacement placement, const DownloadProgressHandler& progressHandler,
                      const HubCallOptions& options) {
    const fs::path repoRoot = repositoryRoot(baseFolder(directory));
    const fs::path root = languageRoot(repoRoot, lang);
    const ModelNameSet required = PocketTtsNames::requiredModels(precision, placement);
    bool complete = true;
    for (const auto& name : required) {
        if (!FileManager::fileExists(root / name)) {
            complete = false;
            break;
        }
    }
    const std::string what = language(lang) + " (" + std::string(name(precision)) + ")";

    if (complete) {
        logger().info("PocketTTS " + what + " models found in cache");
        removeUnusedFlowlmVariant(root, precision);
        try {
            ensureBosBeforeVoice(lang, root, options.token);
        } catch (...) {
            logger().warning("Failed to backfill bos_before_voice.bin for " + language(lang) + ": " +
                             describe(std::current_exception()) +
                             ". Cloned-voice v1 prefill will fail until this file is available; shipped snapshot voices "
                             "are unaffected.");
        }
        if (hasTwentyFourLayers(lang)) {
            ensureSpeakerProjWeight(lang, root, options.token);
            tryEnsureEncoderRecoverPinv(repoRoot, options.token);
        }
        return root;
    }

    logger().info("Downloading PocketTTS " + what + " language pack from HuggingFace (" + packPath(lang) + ")...");
    ModelHub::download(
        Repo::pocketTts, packPath(lang), repoRoot, DownloadConfig::default_, progressHandler,
        [&required](const std::string& path) { return shouldSkipAsset(path, required); }, options);
    removeUnusedFlowlmVariant(root, precision);
    if (placement == PocketTtsModelPlacement::aneState && !FileManager::fileExists(root / PocketTtsNames::pocketStateFile))
        throw PocketTTSError::modelNotFound(
            "pocket_state.mlmodelc is required for the `.aneState` placement but is not published upstream. Install the "
            "Trial 23 multifunction artifact (the PocketTTS model-conversion repository's bench_pipeline_mlstate.py, "
            "pocket_flowlm_mf_state.mlmodelc) at " +
            (root / PocketTtsNames::pocketStateFile).string() + ".");
    if (hasTwentyFourLayers(lang)) tryEnsureEncoderRecoverPinv(repoRoot, options.token);
    return root;
}

fs::path ensureMimiEncoder(const std::optional<fs::path>& directory, const HubCallOptions& options) {
    const fs::path repoRoot = repositoryRoot(baseFolder(directory));
    const fs::path encoder = repoRoot / PocketTtsNames::mimiEncoderFile;
    if (FileManager::fileExists(encoder)) {
        logger().info("Mimi encoder found in cache");
        return encoder;
    }
    FileManager::createDirectory(repoRoot, true);
    logger().info("Downloading Mimi encoder for voice cloning...");
    ModelHub::download(Repo::pocketTts, PocketTtsNames::mimiEncoderFile, repoRoot, DownloadConfig::default_, {}, {}, options);
    if (FileManager::fileExists(encoder)) return encoder;
    throw PocketTTSError::downloadFailed("Failed to download Mimi encoder model");
}

std::optional<fs::path> ensurePackMimiEncoder(PocketTtsLanguage lang, const std::optional<fs::path>& directory,
                                              const HubCallOptions& options) {
    try {
        const fs::path repoRoot = repositoryRoot(baseFolder(directory));
        const std::string relative = packPath(lang) + "/" + PocketTtsNames::mimiEncoderV3File;
        const fs::path encoder = repoRoot / relative;
        if (!isIncomplete(repoRoot, relative)) return encoder;
        FileManager::createDirectory(repoRoot, true);
        logger().info("Downloading per-language Mimi encoder for " + language(lang) + " voice cloning...");
        ModelHub::download(Repo::pocketTts, relative, repoRoot, DownloadConfig::default_, {}, {}, options);
        if (!isIncomplete(repoRoot, relative)) return encoder;
        logger().warning("Per-language Mimi encoder bundle for " + language(lang) +
                         " is corrupt after resume; clearing and re-downloading once...");
        try {
            FileManager::removeItem(encoder);
        } catch (const std::exception&) {
        }
        ModelHub::download(Repo::pocketTts, relative, repoRoot, DownloadConfig::default_, {}, {}, options);
        if (!isIncomplete(repoRoot, relative)) return encoder;
        logger().warning("Per-language Mimi encoder unavailable or incomplete for " + language(lang) +
                         "; falling back to the shared encoder + reprojection.");
        return std::nullopt;
    } catch (...) {
        const auto error = std::current_exception();
        if (RetryPolicy::isCancellation(error)) throw;
        logger().warning("Failed to fetch per-language Mimi encoder for " + language(lang) + ": " + describe(error) +
                         ". Falling back to the shared encoder + reprojection.");
        return std::nullopt;
    }
}

PocketTtsVoiceData ensureVoice(const std::string& voice, PocketTtsLanguage lang, const fs::path& root, std::stop_token token) {
    const std::string safe = PocketTtsConstantsLoader::sanitizedVoiceName(voice);
    if (safe.empty()) throw PocketTTSError::processingFailed("Invalid voice name: " + voice);
    const std::string fileName = safe + ".safetensors";
    const fs::path file = root / PocketTtsNames::constantsBinDir / fileName;
    if (FileManager::fileExists(file)) return PocketTtsConstantsLoader::loadVoice(voice, root);

    const std::string remote = packPath(lang) + "/" + PocketTtsNames::constantsBinDir + "/" + fileName;
    logger().info("Downloading voice '" + safe + "' for " + language(lang) + " from HuggingFace (" + fileName + ")...");
    AssetDownloader::fetchToFile(singleFileAddress(remote),
                                 safe + " voice prompt (" + language(lang) + ")",
                                 file, HFClient::session(), logger(), token);
    logger().info("Downloaded voice '" + safe + "' (" + std::to_string(FileDownloader::fileSize(file) / 1024) + " KB)");
    try {
        return PocketTtsConstantsLoader::loadVoice(voice, root);
    } catch (...) {
        // A file that is no voice is not kept: the next call fetches it again.
        std::error_code ignored;
        fs::remove(file, ignored);
        throw;
    }
}

}  // namespace teglo::PocketTtsResourceDownloader
