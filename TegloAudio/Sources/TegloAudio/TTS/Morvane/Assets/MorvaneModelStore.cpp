#include "TegloAudio/TTS/Morvane/Assets/MorvaneModelStore.hpp"

#include <mutex>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/Morvane/Assets/MorvaneResourceDownloader.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneConstants.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneError.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;

MorvaneModelStore::MorvaneModelStore(MorvaneVariant variant, std::optional<fs::path> directory, MLComputeUnits computeUnits,
                                     HubCallOptions options)
    : variant_(variant), directory_(std::move(directory)), computeUnits_(computeUnits), options_(std::move(options)) {}

std::shared_ptr<MLModel> MorvaneModelStore::loadModel(const fs::path& repoDir, const std::string& fileName) const {
    const fs::path path = repoDir / fileName;
    if (!FileManager::fileExists(path)) throw MorvaneError::modelFileNotFound(fileName);
    MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits_;
    try {
        return MLModel::load(path, configuration);
    } catch (...) {
        throw MorvaneError::corruptedModel(fileName, localizedDescription(std::current_exception()));
    }
}

void MorvaneModelStore::loadIfNeeded() {
    std::unique_lock lock(mutex_);
    if (encoderModel_) return;
    lock.unlock();
    const fs::path folder = MorvaneResourceDownloader::ensureModels(variant_, directory_, {}, options_);
    lock.lock();
    repoDirectory_ = folder;
    encoderModel_ = loadModel(folder, ModelNames::Morvane::encoderFile);
    logger_.info("Morvane " + std::string(rawValue(variant_)) + " encoder loaded from " + folder.string());
}

std::shared_ptr<MLModel> MorvaneModelStore::encoder() const {
    std::lock_guard lock(mutex_);
    if (!encoderModel_) throw MorvaneError::notInitialized();
    return encoderModel_;
}

std::optional<int64_t> MorvaneModelStore::bucketFor(int64_t frames) {
    for (int64_t bucket : MorvaneConstants::frameBuckets)
        if (bucket >= frames) return bucket;
    return std::nullopt;
}

MorvaneModelStore::BucketModel MorvaneModelStore::synthesizer(int64_t forFrames) {
    const auto bucket = bucketFor(forFrames);
    if (!bucket) throw MorvaneError::durationOverflow(forFrames, MorvaneConstants::maxFrames);
    std::lock_guard lock(mutex_);
    if (const auto found = bucketModels_.find(*bucket); found != bucketModels_.end()) return {found->second, *bucket};
    if (!repoDirectory_) throw MorvaneError::notInitialized();
    auto model = loadModel(*repoDirectory_, ModelNames::Morvane::synthesizerFile(static_cast<int>(*bucket)));
    bucketModels_[*bucket] = model;
    logger_.info("Morvane " + std::string(rawValue(variant_)) + " synthesizer bucket f" + std::to_string(*bucket) + " loaded");
    return {model, *bucket};
}

void MorvaneModelStore::unload() {
    std::lock_guard lock(mutex_);
    encoderModel_.reset();
    bucketModels_.clear();
}

}  // namespace teglo
