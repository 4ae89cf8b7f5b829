#include "TegloAudio/ASR/Parakeet/Streaming/EOU/StreamingEouAsrManager.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "DaxelCore/Support/JSONValue.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/EncoderCacheManager.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace StreamingChunkSizes {

namespace {
struct EouChunkRow {
    int64_t chunkSamples, melFrames, durationMs, validOutputLen, preCacheSize, shiftSamples;
    const char* subdirectory;
    Repo repo;
};
const EouChunkRow& eouChunkRow(StreamingChunkSize size) {
    static const EouChunkRow rows[] = {
        {2560, 17, 160, 2, 16, 1280, "160ms", Repo::parakeetEou160},
        {10080, 64, 630, 4, 9, 5120, "320ms", Repo::parakeetEou320},
        {20480, 129, 1280, 16, 16, 20480, "1280ms", Repo::parakeetEou1280},
    };
    return rows[static_cast<int>(size)];
}
}  // namespace

int64_t chunkSamples(StreamingChunkSize size) { return eouChunkRow(size).chunkSamples; }
int64_t melFrames(StreamingChunkSize size) { return eouChunkRow(size).melFrames; }
int64_t durationMs(StreamingChunkSize size) { return eouChunkRow(size).durationMs; }
std::string modelSubdirectory(StreamingChunkSize size) { return eouChunkRow(size).subdirectory; }
int64_t validOutputLen(StreamingChunkSize size) { return eouChunkRow(size).validOutputLen; }
int64_t preCacheSize(StreamingChunkSize size) { return eouChunkRow(size).preCacheSize; }
int64_t shiftSamples(StreamingChunkSize size) { return eouChunkRow(size).shiftSamples; }
Repo repo(StreamingChunkSize size) { return eouChunkRow(size).repo; }

}  // namespace StreamingChunkSizes

namespace {

using DT = MLMultiArrayDataType;
namespace Sizes = StreamingChunkSizes;

constexpr int64_t eouSampleRate = 16000;
const std::vector<int64_t> eouChannelCacheShape{17, 1, 70, 512};
const std::vector<int64_t> eouTimeCacheShape{17, 1, 512, 8};

bool fusedDecodingRequested() {
    const char* value = std::getenv("TEGLO_EOU_FUSED");
    return value && std::string_view(value) == "1";
}

}  // namespace

StreamingEouAsrManager::StreamingEouAsrManager(MLModelConfiguration configuration, StreamingChunkSize chunkSize, int64_t eouDebounceMs,
                                               bool debugFeatures)
    : melProcessor_(16000, 128, 512, 160, 400, 0.97f, 1, 5.9604645e-8f, AudioMelSpectrogram::LogFloorMode::additive, false),
      chunkSize_(chunkSize),
      eouDebounceMs_(eouDebounceMs),
      configuration_(configuration),
      debugFeatures_(debugFeatures) {
    logger_.info("Initialized with chunk size: " + std::to_string(Sizes::durationMs(chunkSize)) +
                 "ms, EOU debounce: " + std::to_string(eouDebounceMs) + "ms");
}

void StreamingEouAsrManager::setEouCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    eouCallback_ = std::move(callback);
}

void StreamingEouAsrManager::setPartialCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

void StreamingEouAsrManager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    setPartialCallback(std::move(callback));
}

std::vector<int64_t> StreamingEouAsrManager::getTokenTimestampsMs() {
    std::lock_guard lock(mutex_);
    return accumulatedTokenTimestampsMs_;
}

std::vector<std::string> StreamingEouAsrManager::getRawTokenStrings() {
    std::lock_guard lock(mutex_);
    return accumulatedRawTokenStrings_;
}

std::vector<int64_t> StreamingEouAsrManager::getEouTimestampsMs() {
    std::lock_guard lock(mutex_);
    return accumulatedEouTimestampsMs_;
}

std::string StreamingEouAsrManager::displayName() const {
    return "Parakeet EOU 120M (" + std::to_string(Sizes::durationMs(chunkSize_)) + "ms)";
}

bool StreamingEouAsrManager::eouDetected() {
    std::lock_guard lock(mutex_);
    return eouDetected_;
}

int64_t StreamingEouAsrManager::eouDebounceMs() {
    std::lock_guard lock(mutex_);
    return eouDebounceMs_;
}

void StreamingEouAsrManager::setEouDebounceMs(int64_t milliseconds) {
    std::lock_guard lock(mutex_);
    eouDebounceMs_ = milliseconds;
}

MLModelConfiguration StreamingEouAsrManager::configuration() {
    std::lock_guard lock(mutex_);
    return configuration_;
}

size_t StreamingEouAsrManager::pendingSampleCount() {
    std::lock_guard lock(mutex_);
    return audioBuffer_.size();
}

int64_t StreamingEouAsrManager::decoderModelCalls() {
    std::lock_guard lock(mutex_);
    return rnntDecoder_ ? rnntDecoder_->modelCalls() : 0;
}

StreamingDecodeStats StreamingEouAsrManager::decodeStats() {
    std::lock_guard lock(mutex_);
    StreamingDecodeStats stats = stats_;
    if (rnntDecoder_) {
        stats.modelCalls += rnntDecoder_->stats().modelCalls - decoderStatsAtStart_.modelCalls;
        stats.modelSeconds += rnntDecoder_->stats().modelSeconds - decoderStatsAtStart_.modelSeconds;
    }
    return stats;
}

// MARK: - Loading

void StreamingEouAsrManager::loadModels() { loadModels(std::nullopt, std::nullopt); }

void StreamingEouAsrManager::loadModels(const std::optional<fs::path>& baseFolder, const std::optional<MLModelConfiguration>& configuration,
                                        const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    std::lock_guard lock(mutex_);
    if (configuration) configuration_ = *configuration;
    const fs::path base = baseFolder ? *baseFolder : MLModelConfigurationUtils::defaultModelsDirectory(std::string_view("parakeet-eou-streaming"));
    const Repo repository = Sizes::repo(chunkSize_);
    const fs::path folder = base / folderName(repository);
    const std::set<std::string> required{"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"};
    ModelHub::loadWithRecovery<int>(repository, base, required, std::nullopt, DownloadConfig{1800, 1048576, 120, 4}, progressHandler,
                                    [&] {
                                        loadFromFolder(folder);
                                        return 0;
                                    },
                                    options);
}

void StreamingEouAsrManager::loadModels(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    loadFromFolder(folder);
}

void StreamingEouAsrManager::loadFromFolder(const fs::path& folder) {
    logger_.info("Loading CoreML models from " + folder.string() + "...");
    streamingEncoder_ = MLModel::load(folder / "streaming_encoder.mlmodelc", configuration_);
    decoder_ = MLModel::load(folder / "decoder.mlmodelc", configuration_);
    joint_ = MLModel::load(folder / "joint_decision.mlmodelc", configuration_);
    tokenizer_ = std::make_shared<const Tokenizer>(folder / "vocab.json");
    std::shared_ptr<MLModel> fused;
    if (fusedDecodingRequested()) {
        if (fs::exists(folder / fusedModelFile)) {
            fused = MLModel::load(folder / fusedModelFile, configuration_);
            logger_.info("TEGLO_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)");
        } else {
            logger_.warning(std::string("TEGLO_EOU_FUSED=1 set but ") + fusedModelFile + " not found in " + folder.string() +
                            "; using reference decoder+joint path");
        }
    }
    rnntDecoder_ = std::make_unique<RnntDecoder>(decoder_, joint_, fused);
    stats_ = {};
    decoderStatsAtStart_ = {};
    initializeStreamingState();
    audioBuffer_.clear();
    logger_.info("Models loaded successfully.");
}

void StreamingEouAsrManager::initializeStreamingState() {
    preCache_ = EncoderCacheManager::createZeroArray({1, 128, Sizes::preCacheSize(chunkSize_)}, DT::float32);
    auto caches = EncoderCacheManager::createInitialCaches({eouChannelCacheShape, eouTimeCacheShape, {1}});
    cacheLastChannel_ = std::move(caches.channel);
    cacheLastTime_ = std::move(caches.time);
    cacheLastChannelLen_ = std::move(caches.len);
}

// MARK: - Intake and the chunk loop

void StreamingEouAsrManager::appendAudio(const PCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
}

std::string StreamingEouAsrManager::process(const PCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
    runChunkLoop();
    return "";
}

void StreamingEouAsrManager::processBufferedAudio() {
    std::lock_guard lock(mutex_);
    runChunkLoop();
}

void StreamingEouAsrManager::runChunkLoop() {
    const auto chunk = static_cast<size_t>(Sizes::chunkSamples(chunkSize_));
    const auto shift = static_cast<size_t>(Sizes::shiftSamples(chunkSize_));
    while (audioBuffer_.size() >= chunk) {
        processChunk(std::vector<float>(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(chunk)));
        audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(std::min(shift, audioBuffer_.size())));
    }
}

std::string StreamingEouAsrManager::finish() {
    std::lock_guard lock(mutex_);
    if (!audioBuffer_.empty()) {
        const auto chunk = static_cast<size_t>(Sizes::chunkSamples(chunkSize_));
        if (audioBuffer_.size() < chunk) audioBuffer_.resize(chunk, 0.0f);
        processChunk(std::vector<float>(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(chunk)));
        audioBuffer_.clear();
    }
    if (!tokenizer_) return "";
    std::string text = tokenizer_->decode(accumulatedTokenIds_);
    accumulatedTokenIds_.clear();
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    return text;
}

void StreamingEouAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

void StreamingEouAsrManager::resetLocked() noexcept {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    debugFeatureBuffer_.clear();
    processedChunks_ = 0;
    eouDetected_ = false;
    eouFirstDetectedAt_.reset();
    totalSamplesProcessed_ = 0;
    try {
        initializeStreamingState();
    } catch (...) {
        // The arrays not yet replaced keep their values; the next chunk reports what is missing.
    }
    if (rnntDecoder_) {
        rnntDecoder_->resetState();
        decoderStatsAtStart_ = rnntDecoder_->stats();
    }
    stats_ = {};
}

void StreamingEouAsrManager::cleanup() noexcept {
    std::lock_guard lock(mutex_);
    resetLocked();
    streamingEncoder_.reset();
    decoder_.reset();
    joint_.reset();
    rnntDecoder_.reset();
    tokenizer_.reset();
    preCache_.reset();
    cacheLastChannel_.reset();
    cacheLastTime_.reset();
    cacheLastChannelLen_.reset();
    logger_.info("StreamingEouAsrManager resources cleaned up");
}

void StreamingEouAsrManager::injectSilence(double seconds) {
    // A duration must give a sample count: negative, infinite and NaN durations give none.
    const double samples = seconds * static_cast<double>(eouSampleRate);
    if (!std::isfinite(samples) || samples < 0 || samples >= 9.2e18)
        throw std::invalid_argument("Silence duration must be a finite, non-negative number of seconds");
    std::lock_guard lock(mutex_);
    audioBuffer_.resize(audioBuffer_.size() + static_cast<size_t>(static_cast<int64_t>(samples)), 0.0f);
}

void StreamingEouAsrManager::saveDebugFeatures(const fs::path& file) {
    std::lock_guard lock(mutex_);
    daxel::JSONValue::Array features;
    features.reserve(debugFeatureBuffer_.size());
    for (float value : debugFeatureBuffer_) features.emplace_back(value);
    const daxel::JSONValue json =
        daxel::JSONValue::object({{"mel_features", daxel::JSONValue(std::move(features))},
                                  {"count", daxel::JSONValue(static_cast<int64_t>(debugFeatureBuffer_.size()))}});
    const std::string text = json.serialized({true, true, true});
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw fs::filesystem_error("Cannot write debug features", file, std::make_error_code(std::errc::io_error));
    out << text;
    out.close();
    if (!out) throw fs::filesystem_error("Cannot write debug features", file, std::make_error_code(std::errc::io_error));
    logger_.info("Dumped " + std::to_string(debugFeatureBuffer_.size()) + " features to " + file.string());
}

std::string StreamingEouAsrManager::getPartialTranscript() {
    std::lock_guard lock(mutex_);
    return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : "";
}

// MARK: - One chunk

void StreamingEouAsrManager::processChunk(const std::vector<float>& chunk) {
    if (!streamingEncoder_ || !preCache_ || !cacheLastChannel_ || !cacheLastTime_ || !cacheLastChannelLen_ || !rnntDecoder_)
        throw ASRError::notInitialized();
    StreamingChunkTimer timer(stats_);
    const AudioMelSpectrogram::Flat mel = melProcessor_.computeFlat(chunk, 0);
    auto audioSignal = MLMultiArray::make({1, 128, mel.numFrames}, DT::float32);
    std::copy(mel.mel.begin(), mel.mel.end(), static_cast<float*>(audioSignal->dataPointer()));
    auto audioLength = MLMultiArray::make({1}, DT::int32);
    static_cast<int32_t*>(audioLength->dataPointer())[0] = mel.melLength;
    if (debugFeatures_) debugFeatureBuffer_.insert(debugFeatureBuffer_.end(), mel.mel.begin(), mel.mel.end());

    const auto output = stats_.predict(*streamingEncoder_, MLDictionaryFeatureProvider(MLArrayMap{
        {"audio_signal", audioSignal},
        {"audio_length", audioLength},
        {"pre_cache", preCache_},
        {"cache_last_channel", cacheLastChannel_},
        {"cache_last_time", cacheLastTime_},
        {"cache_last_channel_len", cacheLastChannelLen_},
    }));
    if (auto next = output->multiArray("new_pre_cache")) preCache_ = std::move(next);
    if (auto next = output->multiArray("new_cache_last_channel")) cacheLastChannel_ = std::move(next);
    if (auto next = output->multiArray("new_cache_last_time")) cacheLastTime_ = std::move(next);
    if (auto next = output->multiArray("new_cache_last_channel_len")) cacheLastChannelLen_ = std::move(next);
    const auto encoded = output->multiArray("encoded_output");
    if (!encoded) throw ASRError::processingFailed("Missing encoder output");

    const int64_t validOutputs = Sizes::validOutputLen(chunkSize_);
    const RnntDecoder::DecodeResult result = rnntDecoder_->decodeWithEOU(*encoded, 0, 0, validOutputs);
    const bool hadTokens = !result.tokenIds.empty();
    accumulatedTokenIds_.insert(accumulatedTokenIds_.end(), result.tokenIds.begin(), result.tokenIds.end());
    if (tokenizer_ && hadTokens)
        for (int64_t id : result.tokenIds)
            accumulatedRawTokenStrings_.push_back(tokenizer_->piece(id).value_or("<id:" + std::to_string(id) + ">"));
    if (hadTokens) {
        const int64_t shift = Sizes::shiftSamples(chunkSize_);
        const auto frameMs = static_cast<int64_t>(
            std::llround(static_cast<double>(shift) * 1000.0 / static_cast<double>(validOutputs * eouSampleRate)));
        const int64_t firstFrame = processedChunks_ * validOutputs;
        for (int64_t frame : result.tokenFrames) accumulatedTokenTimestampsMs_.push_back((firstFrame + frame) * frameMs);
    }
    if (hadTokens && partialCallback_ && tokenizer_) partialCallback_(tokenizer_->decode(accumulatedTokenIds_));
    totalSamplesProcessed_ += Sizes::shiftSamples(chunkSize_);
    detectEndOfUtterance(hadTokens, result.eouDetected);
    processedChunks_ += 1;
    stats_.chunks += 1;
    stats_.audioSamples += Sizes::shiftSamples(chunkSize_);
}

void StreamingEouAsrManager::detectEndOfUtterance(bool chunkHadTokens, bool decoderSawEou) {
    if (chunkHadTokens) {
        eouFirstDetectedAt_.reset();
        return;
    }
    if (!eouFirstDetectedAt_ && !decoderSawEou) return;
    if (eouDetected_) return;
    const int64_t now = totalSamplesProcessed_;
    const int64_t start = eouFirstDetectedAt_.value_or(now);
    eouFirstDetectedAt_ = start;
    const int64_t elapsedMs = (now - start) * 1000 / eouSampleRate;
    if (elapsedMs < eouDebounceMs_) return;
    eouDetected_ = true;
    const int64_t nowMs = now * 1000 / eouSampleRate;
    logger_.info("EOU confirmed at chunk " + std::to_string(processedChunks_) + " (" + std::to_string(nowMs) + "ms)");
    accumulatedEouTimestampsMs_.push_back(nowMs);
    if (eouCallback_ && tokenizer_) eouCallback_(tokenizer_->decode(accumulatedTokenIds_));
}

}  // namespace teglo
