#include "TegloAudio/TTS/Kestrin/Assets/KestrinModelStore.hpp"

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinError.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

/// The name in the refusal; none for units that are accepted.
std::optional<std::string> refusedUnits(MLComputeUnits units) {
    switch (units) {
        case MLComputeUnits::cpuOnly:
        case MLComputeUnits::cpuAndNeuralEngine: return std::nullopt;
        case MLComputeUnits::cpuAndGPU: return "cpuAndGPU";
        case MLComputeUnits::all: return "all";
    }
    return "unknown";
}

std::string loggedUnits(MLComputeUnits units) {
    switch (units) {
        case MLComputeUnits::cpuOnly: return "cpuOnly";
        case MLComputeUnits::cpuAndGPU: return "cpuAndGPU";
        case MLComputeUnits::all: return "all";
        default: return "cpuAndNeuralEngine";
    }
}

}  // namespace

KestrinModelStore::KestrinModelStore(KestrinVariant variant, std::optional<fs::path> directory, MLComputeUnits computeUnits)
    : logger_(AppLogger::defaultSubsystem(), "KestrinModelStore"),
      variant_(variant),
      directory_(std::move(directory)),
      computeUnits_(computeUnits) {}

void KestrinModelStore::loadIfNeeded(const HubCallOptions& options) {
    {
        std::lock_guard lock(mutex_);
        if (textModel_ && acousticModel_ && vocab_) return;
    }
    if (const auto refused = refusedUnits(computeUnits_)) throw KestrinError::unsupportedComputeUnits(*refused);
    const fs::path folder = ensureModels(options);

    auto text = loadModel(folder, ModelNames::Kestrin::textFile);
    {
        std::lock_guard lock(mutex_);
        textModel_ = text;
    }
    auto acoustic = loadModel(folder, ModelNames::Kestrin::acousticFile);
    {
        std::lock_guard lock(mutex_);
        acousticModel_ = acoustic;
    }
    std::shared_ptr<const ZivuvoDuzVocab> vocab;
    try {
        vocab = std::make_shared<const ZivuvoDuzVocab>(ZivuvoDuzVocab::load(folder / ModelNames::Kestrin::vocabFile));
    } catch (...) {
        throw KestrinError::modelFileNotFound(std::string(ModelNames::Kestrin::vocabFile) + ": " +
                                              localizedDescription(std::current_exception()));
    }
    {
        std::lock_guard lock(mutex_);
        vocab_ = std::move(vocab);
    }
    logger_.info("Kestrin " + std::string(rawValue(variant_)) + " loaded from " + folder.string() + " (" +
                 loggedUnits(computeUnits_) + ")");
}

fs::path KestrinModelStore::ensureModels(const HubCallOptions& options) const {
    const fs::path base = directory_ ? *directory_ : defaultCacheRoot();
    const fs::path folder = base / folderName(repo(variant_));
    bool present = true;
    for (const auto& file : ModelNames::Kestrin::requiredModels())
        if (!(present = FileManager::fileExists(folder / file))) break;
    if (present) return folder;
    logger_.info("Downloading Kestrin " + std::string(rawValue(variant_)) + " CoreML models from HuggingFace\u2026");
    try {
        ModelHub::download(repo(variant_), base, std::nullopt, {}, DownloadConfig{1800, 1048576, 120, 4}, {}, options);
    } catch (const std::exception& error) {
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        throw KestrinError::downloadFailed(error.what());
    }
    return folder;
}

fs::path KestrinModelStore::defaultCacheRoot() {
    const fs::path root = TtsCacheDirectory::ensure() / "Models";
    if (!FileManager::fileExists(root)) FileManager::createDirectory(root, true);
    return root;
}

std::shared_ptr<MLModel> KestrinModelStore::loadModel(const fs::path& repoDir, const std::string& fileName) const {
    const fs::path url = repoDir / fileName;
    if (!FileManager::fileExists(url)) throw KestrinError::modelFileNotFound(fileName);
    MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits_;
    try {
        return MLModel::load(url, configuration);
    } catch (const std::exception& error) {
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        throw KestrinError::corruptedModel(fileName, error.what());
    }
}

KestrinModelStore::Models KestrinModelStore::models() const {
    std::lock_guard lock(mutex_);
    if (!textModel_ || !acousticModel_) throw KestrinError::notInitialized();
    return {textModel_, acousticModel_};
}

std::shared_ptr<const ZivuvoDuzVocab> KestrinModelStore::vocabulary() const {
    std::lock_guard lock(mutex_);
    if (!vocab_) throw KestrinError::notInitialized();
    return vocab_;
}

void KestrinModelStore::unload() {
    std::lock_guard lock(mutex_);
    textModel_.reset();
    acousticModel_.reset();
    vocab_.reset();
}

}  // namespace teglo
