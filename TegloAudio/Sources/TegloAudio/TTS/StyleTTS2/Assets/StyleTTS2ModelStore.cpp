#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ResourceDownloader.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;
namespace StyleTTS2Names = ModelNames::StyleTTS2;

namespace {

const char* bucketFile(int64_t bucket, bool sampler) {
    switch (bucket) {
        case 64: return sampler ? StyleTTS2Names::fusedDiffusionSamplerT64File : StyleTTS2Names::bertT64File;
        case 128: return sampler ? StyleTTS2Names::fusedDiffusionSamplerT128File : StyleTTS2Names::bertT128File;
        default: return sampler ? StyleTTS2Names::fusedDiffusionSamplerT256File : StyleTTS2Names::bertT256File;
    }
}

}  // namespace

StyleTTS2ModelStore::StyleTTS2ModelStore(std::optional<fs::path> directory, MLComputeUnits computeUnits,
                                         HubCallOptions options)
    : directory_(std::move(directory)), computeUnits_(computeUnits), options_(std::move(options)) {}

const char* StyleTTS2ModelStore::fileName(Stage stage) {
    switch (stage) {
        case Stage::textEncoder: return StyleTTS2Names::textEncoderFile;
        case Stage::bert: return StyleTTS2Names::bertFile;
        case Stage::refEncoder: return StyleTTS2Names::refEncoderFile;
        case Stage::fusedDiffusionSampler: return StyleTTS2Names::fusedDiffusionSamplerFile;
        case Stage::durationPredictor: return StyleTTS2Names::durationPredictorFile;
        case Stage::fusedF0nHarSource: return StyleTTS2Names::fusedF0nHarSourceFile;
        case Stage::decoderPre: return StyleTTS2Names::decoderPreFile;
        case Stage::decoderUpsample: return StyleTTS2Names::decoderUpsampleFile;
    }
    return "";
}

MLComputeUnits StyleTTS2ModelStore::unitsFor(Stage stage, MLComputeUnits storeUnits) {
    if (storeUnits == MLComputeUnits::cpuOnly) return MLComputeUnits::cpuOnly;
    switch (stage) {
        case Stage::bert:
        case Stage::fusedDiffusionSampler: return MLComputeUnits::all;
        case Stage::refEncoder: return MLComputeUnits::cpuAndGPU;
        case Stage::decoderPre: return MLComputeUnits::cpuAndNeuralEngine;
        default: return MLComputeUnits::cpuOnly;
    }
}

MLComputeUnits StyleTTS2ModelStore::bucketUnits(MLComputeUnits storeUnits) {
    return storeUnits == MLComputeUnits::cpuOnly ? MLComputeUnits::cpuOnly : MLComputeUnits::all;
}

std::shared_ptr<MLModel> StyleTTS2ModelStore::loadFile(const fs::path& folder, const char* name,
                                                       MLComputeUnits units) const {
    const fs::path path = folder / name;
    if (!FileManager::fileExists(path)) throw StyleTTS2Error::modelFileNotFound(name);
    MLModelConfiguration configuration;
    configuration.computeUnits = units;
    std::shared_ptr<MLModel> loaded;
    try {
        loaded = MLModel::load(path, configuration);
    } catch (...) {
        throw StyleTTS2Error::corruptedModel(name, localizedDescription(std::current_exception()));
    }
    logger_.info(std::string("Loaded ") + name);
    return loaded;
}

void StyleTTS2ModelStore::loadIfNeeded() {
    std::unique_lock lock(mutex_);
    if (models_[0]) return;
    const auto directory = directory_;
    lock.unlock();
    const fs::path folder = StyleTTS2ResourceDownloader::ensureDefaultModels(directory, {}, options_);
    lock.lock();
    repoDirectory_ = folder;
    logger_.info("Loading StyleTTS2 CoreML models from " + folder.string() + "\u2026");
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < stageCount; ++i) {
        const auto stage = static_cast<Stage>(i);
        models_[i] = loadFile(folder, fileName(stage), unitsFor(stage, computeUnits_));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    logger_.info(std::string("StyleTTS2 default models loaded in ") + seconds + "s");
}

std::shared_ptr<MLModel> StyleTTS2ModelStore::model(Stage stage) const {
    std::lock_guard lock(mutex_);
    const auto& loaded = models_[static_cast<size_t>(stage)];
    if (!loaded) throw StyleTTS2Error::notInitialized();
    return loaded;
}

int64_t StyleTTS2ModelStore::resolveBucket(int64_t tokenCount) {
    for (int64_t bucket : StyleTTS2Constants::bucketTokenSizes)
        if (bucket >= tokenCount) return bucket;
    throw StyleTTS2Error::noBucketAvailable(tokenCount);
}

std::shared_ptr<MLModel> StyleTTS2ModelStore::bertModel(int64_t tokenCount) { return bucketModel(Family::bert, tokenCount); }

std::shared_ptr<MLModel> StyleTTS2ModelStore::samplerModel(int64_t tokenCount) {
    return bucketModel(Family::sampler, tokenCount);
}

std::shared_ptr<MLModel> StyleTTS2ModelStore::bucketModel(Family family, int64_t tokenCount) {
    const bool sampler = family == Family::sampler;
    if (tokenCount <= StyleTTS2Constants::defaultBertTokens)
        return model(sampler ? Stage::fusedDiffusionSampler : Stage::bert);
    const int64_t bucket = resolveBucket(tokenCount);
    auto& table = sampler ? bucketSamplerModels_ : bucketBertModels_;
    std::unique_lock lock(mutex_);
    if (const auto found = table.find(bucket); found != table.end()) return found->second;
    if (!repoDirectory_) throw StyleTTS2Error::notInitialized();
    const fs::path folder = *repoDirectory_;
    lock.unlock();
    StyleTTS2ResourceDownloader::ensureBucket(bucket, folder, options_);
    lock.lock();
    auto loaded = loadFile(folder, bucketFile(bucket, sampler), bucketUnits(computeUnits_));
    table[bucket] = loaded;
    return loaded;
}

fs::path StyleTTS2ModelStore::repoDir() const {
    std::lock_guard lock(mutex_);
    if (!repoDirectory_) throw StyleTTS2Error::notInitialized();
    return *repoDirectory_;
}

void StyleTTS2ModelStore::unload() {
    std::lock_guard lock(mutex_);
    for (auto& loaded : models_) loaded.reset();
    bucketBertModels_.clear();
    bucketSamplerModels_.clear();
}

}  // namespace teglo
