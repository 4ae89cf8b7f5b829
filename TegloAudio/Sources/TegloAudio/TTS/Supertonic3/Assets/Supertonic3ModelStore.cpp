#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ModelStore.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ResourceDownloader.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;
namespace Supertonic3Names = ModelNames::Supertonic3;

Supertonic3ModelStore::Supertonic3ModelStore(std::optional<fs::path> directory, MLComputeUnits computeUnits,
                                             Supertonic3VectorEstimator vectorEstimator, HubCallOptions options)
    : directory_(std::move(directory)),
      computeUnits_(computeUnits),
      veOption_(std::move(vectorEstimator)),
      options_(std::move(options)) {}

MLComputeUnits Supertonic3ModelStore::vectorEstimatorUnits(const Supertonic3VectorEstimator& option,
                                                           MLComputeUnits storeUnits) {
    if (std::holds_alternative<Supertonic3VectorEstimator::Fp16Dynamic>(option.value)) return storeUnits;
    if (storeUnits == MLComputeUnits::cpuOnly) return MLComputeUnits::cpuOnly;
    return std::holds_alternative<Supertonic3VectorEstimator::Dynamic>(option.value) ? MLComputeUnits::cpuAndGPU
                                                                                      : MLComputeUnits::cpuAndNeuralEngine;
}

Supertonic3Config Supertonic3ModelStore::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

std::shared_ptr<MLModel> Supertonic3ModelStore::loadModel(const fs::path& folder, const std::string& relativePath,
                                                          MLComputeUnits units) const {
    const fs::path path = folder / relativePath;
    if (!FileManager::fileExists(path)) throw Supertonic3Error::modelFileNotFound(relativePath);
    MLModelConfiguration configuration;
    configuration.computeUnits = units;
    std::shared_ptr<MLModel> loaded;
    try {
        loaded = MLModel::load(path, configuration);
    } catch (...) {
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        throw Supertonic3Error::corruptedModel(relativePath, localizedDescription(std::current_exception()));
    }
    logger_.info("Loaded " + relativePath);
    return loaded;
}

namespace {

/// Frame sizes and rates divide and multiply the audio, and the latent's size is their product
/// with the utterance's length: a value below 1 makes no frames at all, and one far beyond what
/// such a model has (a latent of 100,000 channels, a rate of 2 GHz) asks for gigabytes. Values
/// outside these ranges make the file count as unreadable:
///   sample_rate 8,000-192,000 Hz, base_chunk_size 1-8,192 samples, chunk_compress_factor 1-64,
///   latent_dim 1-1,024, and latent_dim x chunk_compress_factor at most 4,096 channels.
void checkConfigRanges(const Supertonic3Config& config) {
    const auto within = [](const char* name, int64_t value, int64_t low, int64_t high) {
        if (value < low || value > high)
            throw std::invalid_argument(std::string(name) + " " + std::to_string(value) + " is outside " + std::to_string(low) +
                                        "-" + std::to_string(high));
    };
    within("sample_rate", config.ae.sampleRate, 8000, 192000);
    within("base_chunk_size", config.ae.baseChunkSize, 1, 8192);
    within("chunk_compress_factor", config.ttl.chunkCompressFactor, 1, 64);
    within("latent_dim", config.ttl.latentDim, 1, 1024);
    within("latent channels (latent_dim x chunk_compress_factor)", config.ttl.latentDim * config.ttl.chunkCompressFactor, 1, 4096);
}

}  // namespace

void Supertonic3ModelStore::loadIfNeeded() {
    std::unique_lock lock(mutex_);
    if (textEncoderModel_) return;
    const auto directory = directory_;
    lock.unlock();
    const fs::path repoDir = Supertonic3ResourceDownloader::ensureModels(directory, veOption_.downloadVariant(), {}, options_);
    lock.lock();
    repoDirectory_ = repoDir;

    const fs::path configFile = repoDir / Supertonic3Names::configFile;
    if (FileManager::fileExists(configFile)) {
        try {
            const auto read = daxel::decodeFromString<Supertonic3Config>(FileManager::contents(configFile));
            checkConfigRanges(read);
            config_ = read;
        } catch (...) {
            logger_.warning("Failed to decode tts.json (" + localizedDescription(std::current_exception()) +
                            "); using compile-time defaults");
        }
    }

    logger_.info("Loading Supertonic-3 CoreML models from " + repoDir.string() + "\u2026");
    const auto start = std::chrono::steady_clock::now();
    textEncoderModel_ = loadModel(repoDir, Supertonic3Names::textEncoderFile, computeUnits_);
    durationPredictorModel_ = loadModel(repoDir, Supertonic3Names::durationPredictorFile, computeUnits_);
    vocoderModel_ = loadModel(repoDir, Supertonic3Names::vocoderFile, computeUnits_);
    const MLComputeUnits veUnits = vectorEstimatorUnits(veOption_, computeUnits_);
    if (const auto* dynamic = std::get_if<Supertonic3VectorEstimator::Dynamic>(&veOption_.value))
        vectorEstimatorModel_ = loadModel(
            repoDir, Supertonic3Names::vectorEstimatorFile(std::string(rawValue(dynamic->quantization)), std::nullopt), veUnits);
    else if (std::holds_alternative<Supertonic3VectorEstimator::Fp16Dynamic>(veOption_.value))
        vectorEstimatorModel_ = loadModel(repoDir, Supertonic3Names::vectorEstimatorFileName, veUnits);

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    logger_.info(std::string("Supertonic-3 models loaded in ") + seconds + "s");
}

std::shared_ptr<MLModel> Supertonic3ModelStore::textEncoder() const {
    std::lock_guard lock(mutex_);
    if (!textEncoderModel_) throw Supertonic3Error::notInitialized();
    return textEncoderModel_;
}

std::shared_ptr<MLModel> Supertonic3ModelStore::durationPredictor() const {
    std::lock_guard lock(mutex_);
    if (!durationPredictorModel_) throw Supertonic3Error::notInitialized();
    return durationPredictorModel_;
}

std::shared_ptr<MLModel> Supertonic3ModelStore::vocoder() const {
    std::lock_guard lock(mutex_);
    if (!vocoderModel_) throw Supertonic3Error::notInitialized();
    return vocoderModel_;
}

Supertonic3ModelStore::VectorEstimatorChoice Supertonic3ModelStore::vectorEstimator(int64_t latentLength) {
    const auto* bucketed = std::get_if<Supertonic3VectorEstimator::AneBucketed>(&veOption_.value);
    if (!bucketed) {
        std::lock_guard lock(mutex_);
        if (!vectorEstimatorModel_) throw Supertonic3Error::notInitialized();
        return {vectorEstimatorModel_, latentLength};
    }
    const auto& buckets = Supertonic3Names::aneBuckets();
    int64_t bucket = 0;
    for (int b : buckets)
        if (b >= latentLength) {
            bucket = b;
            break;
        }
    if (bucket == 0)
        throw Supertonic3Error::inferenceFailed("vector_estimator", "latent length " + std::to_string(latentLength) +
                                                                        " exceeds largest ANE bucket " +
                                                                        std::to_string(buckets.back()) +
                                                                        "; use a dynamic VectorEstimator");
    std::lock_guard lock(mutex_);
    if (const auto found = bucketModels_.find(bucket); found != bucketModels_.end()) return {found->second, bucket};
    if (!repoDirectory_) throw Supertonic3Error::notInitialized();
    auto model = loadModel(*repoDirectory_,
                           Supertonic3Names::vectorEstimatorFile(std::string(rawValue(bucketed->quantization)), static_cast<int>(bucket)),
                           vectorEstimatorUnits(veOption_, computeUnits_));
    bucketModels_.emplace(bucket, model);
    return {model, bucket};
}

fs::path Supertonic3ModelStore::repoDir() const {
    std::lock_guard lock(mutex_);
    if (!repoDirectory_) throw Supertonic3Error::notInitialized();
    return *repoDirectory_;
}

fs::path Supertonic3ModelStore::unicodeIndexerURL() const { return repoDir() / Supertonic3Names::unicodeIndexerFile; }

void Supertonic3ModelStore::unload() {
    std::lock_guard lock(mutex_);
    textEncoderModel_.reset();
    durationPredictorModel_.reset();
    vectorEstimatorModel_.reset();
    bucketModels_.clear();
    vocoderModel_.reset();
}

}  // namespace teglo
