#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"

#include <mutex>

#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace fs = std::filesystem;

StreamingNemotronAsrManager::StreamingNemotronAsrManager(std::optional<MLModelConfiguration> configuration,
                                                         std::optional<NemotronChunkSize> requestedChunkSize)
    : requestedChunkSize_(requestedChunkSize),
      mlConfiguration_(configuration.value_or(MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine))) {
    lastToken_ = 1024;
}

void StreamingNemotronAsrManager::setPartialCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

void StreamingNemotronAsrManager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    setPartialCallback(std::move(callback));
}

std::string StreamingNemotronAsrManager::displayName() const {
    std::lock_guard lock(mutex_);
    return "Nemotron 0.6B (" + std::to_string(config_.chunkMs) + "ms)";
}

NemotronStreamingConfig StreamingNemotronAsrManager::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

MLModelConfiguration StreamingNemotronAsrManager::mlConfiguration() const {
    std::lock_guard lock(mutex_);
    return mlConfiguration_;
}

int64_t StreamingNemotronAsrManager::processedChunks() const {
    std::lock_guard lock(mutex_);
    return processedChunks_;
}

size_t StreamingNemotronAsrManager::pendingSampleCount() const {
    std::lock_guard lock(mutex_);
    return audioBuffer_.size();
}

int64_t StreamingNemotronAsrManager::decoderModelCalls() const {
    std::lock_guard lock(mutex_);
    return decoderModelCalls_;
}

StreamingDecodeStats StreamingNemotronAsrManager::decodeStats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

// MARK: - Loading

void StreamingNemotronAsrManager::loadModels() { loadModels(std::nullopt, std::nullopt); }

void StreamingNemotronAsrManager::loadModels(const std::optional<fs::path>& modelsRoot,
                                             const std::optional<MLModelConfiguration>& configuration,
                                             const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    std::lock_guard lock(mutex_);
    if (configuration) mlConfiguration_ = *configuration;
    const Repo repository = requestedChunkSize_ ? NemotronChunkSizes::repo(*requestedChunkSize_) : Repo::nemotronStreaming2240;
    const fs::path root = modelsRoot ? *modelsRoot : MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = root / folderName(repository);
    const std::set<std::string> required{"encoder/encoder_int8.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc", "tokenizer.json"};
    ModelHub::loadWithRecovery<int>(repository, root, required, std::nullopt, DownloadConfig{1800, 1048576, 120, 4}, progressHandler,
                                    [&] {
                                        loadFromFolder(folder);
                                        return 0;
                                    },
                                    options);
}

void StreamingNemotronAsrManager::loadModels(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    loadFromFolder(folder);
}

void StreamingNemotronAsrManager::loadFromFolder(const fs::path& folder) {
    logger_.info("Loading Nemotron CoreML models from " + folder.string() + "...");
    if (fs::exists(folder / "metadata.json")) {
        NemotronStreamingConfig loaded = NemotronStreamingConfig::load(folder / "metadata.json");
        loaded.validateForStreaming();
        config_ = std::move(loaded);
        logger_.info("Loaded config: " + std::to_string(config_.chunkMs) + "ms chunks, " + std::to_string(config_.chunkMelFrames) +
                     " mel frames");
    }
    melExtractor_ = NemotronMelExtractor::english(config_.melFeatures);
    encoder_ = MLModel::load(folder / "encoder" / "encoder_int8.mlmodelc", mlConfiguration_);
    decoder_ = MLModel::load(folder / "decoder.mlmodelc", mlConfiguration_);
    joint_ = MLModel::load(folder / "joint.mlmodelc", mlConfiguration_);
    decoderJoint_.reset();
    if (fs::exists(folder / "decoder_joint.mlmodelc")) {
        decoderJoint_ = MLModel::load(folder / "decoder_joint.mlmodelc", mlConfiguration_);
        logger_.info("Loaded fused decoder_joint (B1) \u2014 merged inner-loop path enabled");
    }
    tokenizer_ = std::make_shared<const Tokenizer>(folder / "tokenizer.json");
    decoderModelCalls_ = 0;
    resetStates();
    if (!encoderProducesNonZeroOutput())
        throw ASRError::encoderInstantiationFailed(
            "Nemotron int8 encoder returned all-zero output on a load-time probe \u2014 the ANE program did not instantiate (see CoreML "
            "ANEProgramProcessRequestDirect status=0x12). This is the known iPadOS cold-start failure; re-download or update the encoder "
            "model.");
    resetStates();
    stats_ = {};
    logger_.info("Nemotron models loaded successfully (" + std::to_string(config_.chunkMs) + "ms chunks).");
}

void StreamingNemotronAsrManager::resetStates() {
    auto caches = EncoderCacheManager::createInitialCaches({config_.cacheChannelShape, config_.cacheTimeShape, {1}});
    cacheChannel_ = std::move(caches.channel);
    cacheTime_ = std::move(caches.time);
    cacheLen_ = std::move(caches.len);
    (*cacheLen_)[0] = 1;
    melCache_.reset();
    hState_ = EncoderCacheManager::createZeroArray({config_.decoderLayers, 1, config_.decoderHidden}, MLMultiArrayDataType::float32);
    cState_ = EncoderCacheManager::createZeroArray({config_.decoderLayers, 1, config_.decoderHidden}, MLMultiArrayDataType::float32);
    lastToken_ = static_cast<int32_t>(config_.blankIdx);
}

// MARK: - Intake, finish, reset

void StreamingNemotronAsrManager::requireModels() const {
    if (!melExtractor_ || !encoder_ || !decoder_ || !joint_) throw ASRError::notInitialized();
}

void StreamingNemotronAsrManager::appendAudio(const PCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
}

std::string StreamingNemotronAsrManager::process(const PCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    requireModels();
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
    runChunkLoop();
    return "";
}

void StreamingNemotronAsrManager::processBufferedAudio() {
    std::lock_guard lock(mutex_);
    requireModels();
    runChunkLoop();
}

void StreamingNemotronAsrManager::runChunkLoop() {
    const auto chunk = static_cast<size_t>(config_.chunkSamples());
    while (audioBuffer_.size() >= chunk) {
        processChunk(std::vector<float>(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(chunk)));
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(chunk));
    }
}

std::string StreamingNemotronAsrManager::finish() {
    std::lock_guard lock(mutex_);
    return finishLocked();
}

std::string StreamingNemotronAsrManager::finishLocked() {
    if (!tokenizer_) throw ASRError::notInitialized();
    requireModels();
    StreamingAsrUtils::processRemainingAudio(audioBuffer_, config_.chunkSamples(),
                                             [this](const std::vector<float>& chunk) { processChunk(chunk); });
    std::string text = tokenizer_->decode(accumulatedTokenIds_);
    lastFinishTokenTimings_ = accumulatedTokenTimings_;
    accumulatedTokenIds_.clear();
    accumulatedTokenTimings_.clear();
    return text;
}

std::pair<std::string, std::vector<TokenTiming>> StreamingNemotronAsrManager::finishWithTokenTimings() {
    std::lock_guard lock(mutex_);
    std::string text = finishLocked();
    return {std::move(text), lastFinishTokenTimings_};
}

std::string StreamingNemotronAsrManager::getPartialTranscript() {
    std::lock_guard lock(mutex_);
    return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : "";
}

std::vector<TokenTiming> StreamingNemotronAsrManager::getTokenTimings() {
    std::lock_guard lock(mutex_);
    return accumulatedTokenTimings_;
}

void StreamingNemotronAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

void StreamingNemotronAsrManager::resetLocked() noexcept {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimings_.clear();
    lastFinishTokenTimings_.clear();
    processedChunks_ = 0;
    absoluteFrameBase_ = 0;
    stats_ = {};
    try {
        resetStates();
    } catch (const std::exception& e) {
        logger_.error(std::string("Failed to reset states: ") + e.what());
    }
}

void StreamingNemotronAsrManager::cleanup() noexcept {
    std::lock_guard lock(mutex_);
    resetLocked();
    melExtractor_.reset();
    encoder_.reset();
    decoder_.reset();
    joint_.reset();
    decoderJoint_.reset();
    tokenizer_.reset();
    cacheChannel_.reset();
    cacheTime_.reset();
    cacheLen_.reset();
    melCache_.reset();
    hState_.reset();
    cState_.reset();
    logger_.info("StreamingNemotronAsrManager resources cleaned up");
}

}  // namespace teglo
