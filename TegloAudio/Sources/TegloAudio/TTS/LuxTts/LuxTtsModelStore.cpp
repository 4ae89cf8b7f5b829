#include "TegloAudio/TTS/LuxTts/LuxTtsModelStore.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/TTS/LuxTts/LuxTtsError.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

const AppLogger& downloaderLogger() {
    static const AppLogger logger(AppLogger::defaultSubsystem(), "LuxTtsResourceDownloader");
    return logger;
}

}  // namespace

namespace LuxTtsResourceDownloader {
namespace {
fs::path defaultCacheRoot() {
    const fs::path root = TtsCacheDirectory::ensure() / "Models";
    if (!FileManager::fileExists(root)) FileManager::createDirectory(root, true);
    return root;
}
}  // namespace
}  // namespace LuxTtsResourceDownloader

fs::path LuxTtsResourceDownloader::ensureModels(const std::optional<fs::path>& directory, const std::string& variant,
                                                const DownloadProgressHandler& progressHandler,
                                                const HubCallOptions& options) {
    const fs::path base = directory ? *directory : defaultCacheRoot();
    const fs::path repoDir = base / folderName(Repo::luxtts);
    bool present = true;
    for (const auto& file : ModelNames::LuxTts::requiredFiles(variant))
        if (!(present = FileManager::fileExists(repoDir / file))) break;
    if (present) {
        downloaderLogger().info("LuxTTS assets found in cache at " + repoDir.string());
        return repoDir;
    }
    downloaderLogger().info("Downloading LuxTTS CoreML assets (" + variant + "/) from HuggingFace\u2026");
    try {
        ModelHub::download(Repo::luxtts, base, variant, {}, DownloadConfig{1800, 1048576, 120, 4}, progressHandler,
                           options);
    } catch (const std::exception& error) {
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        throw LuxTtsError::downloadFailed(error.what());
    }
    return repoDir;
}

LuxTtsModelStore::LuxTtsModelStore(std::optional<fs::path> directory, std::string variant,
                                   std::optional<MLComputeUnits> computeUnitsOverride)
    : logger_(AppLogger::defaultSubsystem(), "LuxTtsModelStore"),
      directory_(std::move(directory)),
      computeUnitsOverride_(computeUnitsOverride),
      variant_(std::move(variant)) {}

void LuxTtsModelStore::loadIfNeeded(const DownloadProgressHandler& progressHandler, const HubCallOptions& options) {
    std::lock_guard lock(mutex_);
    if (textEncoderModel_) return;
    const fs::path repoDir = LuxTtsResourceDownloader::ensureModels(directory_, variant_, progressHandler, options);
    repoDirectory_ = repoDir;
    logger_.info("Loading LuxTTS CoreML models (" + variant_ + "/) from " + repoDir.string() + "\u2026");
    const auto start = std::chrono::steady_clock::now();

    MLModelConfiguration config;
    config.computeUnits = computeUnitsOverride_.value_or(variant_ == ModelNames::LuxTts::aneVariant
                                                             ? MLComputeUnits::cpuAndNeuralEngine
                                                             : MLComputeUnits::cpuAndGPU);
    textEncoderModel_ = loadModel(repoDir, ModelNames::LuxTts::textEncoderFile(variant_), config);
    fmDecoderModel_ = loadModel(repoDir, ModelNames::LuxTts::fmDecoderFile(variant_), config);
    loadedTokenizer_ = std::make_shared<const LuxTtsTokenizer>(repoDir / ModelNames::LuxTts::tokensFile);

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    logger_.info(std::string("LuxTTS models loaded in ") + seconds + "s");
}

std::shared_ptr<MLModel> LuxTtsModelStore::textEncoder() const {
    std::lock_guard lock(mutex_);
    if (!textEncoderModel_) throw LuxTtsError::notInitialized();
    return textEncoderModel_;
}

std::shared_ptr<MLModel> LuxTtsModelStore::fmDecoder() const {
    std::lock_guard lock(mutex_);
    if (!fmDecoderModel_) throw LuxTtsError::notInitialized();
    return fmDecoderModel_;
}

std::shared_ptr<const LuxTtsTokenizer> LuxTtsModelStore::tokenizer() const {
    std::lock_guard lock(mutex_);
    if (!loadedTokenizer_) throw LuxTtsError::notInitialized();
    return loadedTokenizer_;
}

std::shared_ptr<MLModel> LuxTtsModelStore::vocoder(int64_t bucket) {
    std::lock_guard lock(mutex_);
    if (const auto kept = vocoderModels_.find(bucket); kept != vocoderModels_.end()) return kept->second;
    if (!repoDirectory_) throw LuxTtsError::notInitialized();
    MLModelConfiguration config;
    config.computeUnits = computeUnitsOverride_.value_or(MLComputeUnits::cpuAndGPU);
    auto model = loadModel(*repoDirectory_,
                           bucket == 282 ? ModelNames::LuxTts::vocoder282File : ModelNames::LuxTts::vocoder555File, config);
    vocoderModels_.emplace(bucket, model);
    return model;
}

void LuxTtsModelStore::unload() {
    std::lock_guard lock(mutex_);
    textEncoderModel_.reset();
    fmDecoderModel_.reset();
    vocoderModels_.clear();
    loadedTokenizer_.reset();
}

std::shared_ptr<MLModel> LuxTtsModelStore::loadModel(const fs::path& repoDir, const std::string& fileName,
                                                     const MLModelConfiguration& config) const {
    const fs::path url = repoDir / fileName;
    if (!FileManager::fileExists(url)) throw LuxTtsError::modelFileNotFound(fileName);
    std::shared_ptr<MLModel> model;
    try {
        model = MLModel::load(url, config);
    } catch (const std::exception& error) {
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        throw LuxTtsError::corruptedModel(fileName, error.what());
    }
    logger_.info("Loaded " + fileName);
    return model;
}

}  // namespace teglo
