#include "TegloAudio/ASR/Parakeet/Unified/UnifiedAsrManager.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AudioSampleSource.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace fs = std::filesystem;

// MARK: - Window layout

UnifiedBatchLayout::UnifiedBatchLayout(UnifiedConfig config) : config(config) {
    if (config.sampleRate <= 0 || config.frameSamples <= 0)
        throw std::invalid_argument("UnifiedBatchLayout: the sample rate and the frame size must be above 0");
    int64_t fifteen = 0;
    if (__builtin_mul_overflow(config.sampleRate, int64_t{15}, &fifteen))
        throw std::invalid_argument("UnifiedBatchLayout: the window length overflows");
}

int64_t UnifiedBatchLayout::windowSamples() const { return 15 * config.sampleRate / config.frameSamples * config.frameSamples; }

int64_t UnifiedBatchLayout::overlapSamples() const {
    return std::min(windowSamples() / 2, 2 * config.sampleRate) / config.frameSamples * config.frameSamples;
}

std::vector<int64_t> UnifiedBatchLayout::chunkStarts(int64_t totalSamples) const {
    if (totalSamples < 1) return {};
    std::vector<int64_t> starts{0};
    const int64_t overlap = overlapSamples(), stride = strideSamples();
    for (int64_t start = windowSamples() - overlap; start < totalSamples; start += stride)
        if (start + overlap < totalSamples) starts.push_back(start);
    return starts;
}

// MARK: - Construction and loading

UnifiedAsrManager::UnifiedAsrManager(std::optional<MLModelConfiguration> configuration, UnifiedConfig config,
                                     UnifiedEncoderPrecision encoderPrecision)
    : config_(config),
      encoderPrecision_(encoderPrecision),
      layout_(config),
      mlConfiguration_(configuration.value_or(MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine))) {}

MLModelConfiguration UnifiedAsrManager::mlConfiguration() const {
    std::lock_guard lock(mutex_);
    return mlConfiguration_;
}

std::string UnifiedAsrManager::displayName() const { return "Parakeet Unified 0.6B (offline 15s batch)"; }

void UnifiedAsrManager::loadModels() { loadModels(std::nullopt, std::nullopt); }

void UnifiedAsrManager::loadModels(const std::optional<fs::path>& modelsRoot, const std::optional<MLModelConfiguration>& configuration,
                                   const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    std::lock_guard lock(mutex_);
    if (configuration) mlConfiguration_ = *configuration;
    const fs::path root = modelsRoot ? *modelsRoot : MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = root / folderName(Repo::parakeetUnified);
    const std::set<std::string> required{ModelNames::ParakeetUnified::offlineEncoderFile(encoderPrecision_),
                                         ModelNames::ParakeetUnified::decoderFile, ModelNames::ParakeetUnified::jointDecisionFile,
                                         "vocab.json"};
    const std::string variant = encoderPrecision_ == UnifiedEncoderPrecision::fp16 ? "offline-fp16" : "offline";
    ModelHub::loadWithRecovery<int>(Repo::parakeetUnified, root, required, variant, DownloadConfig{1800, 1048576, 120, 4}, progressHandler,
                                    [&] {
                                        loadFromFolder(folder);
                                        return 0;
                                    },
                                    options);
}

void UnifiedAsrManager::loadModels(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    loadFromFolder(folder);
}

void UnifiedAsrManager::loadFromFolder(const fs::path& folder) {
    logger_.info("Loading Parakeet Unified offline CoreML models from " + folder.string() + "...");
    const auto cpuOnly = UnifiedModelLoading::cpuOnly();
    encoder_ = UnifiedModelLoading::loadEncoder(folder / ModelNames::ParakeetUnified::offlineEncoderFile(encoderPrecision_),
                                                encoderPrecision_, mlConfiguration_, logger_);
    decoder_ = MLModel::load(folder / ModelNames::ParakeetUnified::decoderFile, cpuOnly);
    jointDecision_ = MLModel::load(folder / ModelNames::ParakeetUnified::jointDecisionFile, cpuOnly);
    tokenizer_ = std::make_shared<const Tokenizer>(folder / "vocab.json");
    rnntDecoder_.emplace(decoder_, jointDecision_, config_);
    rnntDecoder_->setStats(&stats_);
    melExtractor_ = UnifiedMelExtractor::forWindow(config_, 15 * config_.sampleRate);
    stats_ = {};
    logger_.info("Parakeet Unified offline models loaded (15 s window, 2 s overlap).");
}

void UnifiedAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                                    std::optional<VocabularyRescorer::Config> config) {
    std::lock_guard lock(mutex_);
    VocabularyBoostingSession session(vocabulary, ctcModels, config ? *config : VocabularyBoostingSession::itnDefaultConfig());
    vocabularyBoosting_.emplace(std::move(session));
    logger_.info("Vocabulary boosting configured with " + std::to_string(vocabulary.terms().size()) + " terms");
}

// MARK: - Windows

std::vector<WindowToken> UnifiedAsrManager::transcribeWindow(std::span<const float> samples, int64_t chunkStart, int64_t chunkEnd) {
    if (!melExtractor_ || !encoder_ || !rnntDecoder_) throw ASRError::notInitialized();
    StreamingChunkTimer timer(stats_);
    std::vector<float> window(static_cast<size_t>(15 * config_.sampleRate), 0.0f);
    std::copy(samples.begin() + chunkStart, samples.begin() + chunkEnd, window.begin());
    auto [mel, melLength] = melExtractor_->features(window, chunkEnd - chunkStart);
    const auto output = stats_.predict(*encoder_, UnifiedEncoderFeatureProvider(mel, melLength));
    const auto encoded = output->multiArray("encoder");
    const auto encodedLength = output->multiArray("encoder_length");
    if (!encoded || !encodedLength || encoded->shape().size() != 3 || encodedLength->count() < 1)
        throw ASRError::processingFailed("Unified encoder failed to produce output");
    rnntDecoder_->reset();
    const int64_t valid = std::clamp<int64_t>(static_cast<int64_t>((*encodedLength)[0]), 0, encoded->shape()[2]);
    const auto emissions = rnntDecoder_->decode(*encoded, {0, valid}, chunkStart / config_.frameSamples);
    std::vector<WindowToken> tokens;
    tokens.reserve(emissions.size());
    for (const auto& emission : emissions) tokens.push_back({emission.token, emission.frame, emission.prob, 0});
    stats_.chunks += 1;
    stats_.audioSamples += std::min(chunkEnd - chunkStart, layout_.strideSamples());
    return tokens;
}

std::vector<WindowToken> UnifiedAsrManager::decodedTokens(std::span<const float> samples) {
    const auto count = static_cast<int64_t>(samples.size());
    const ChunkProcessor processor =
        ChunkProcessor::over(std::make_shared<ArrayAudioSampleSource>(std::vector<float>(samples.begin(), samples.end())));
    ChunkProcessor::Vocabulary vocabulary;
    for (const auto& [id, piece] : tokenizer_->vocabulary()) vocabulary.emplace(static_cast<int>(id), piece);
    const auto spliceSafe = ChunkProcessor::spliceSafeTokenIds(vocabulary);
    const auto caseVariants = ChunkProcessor::caseVariantCanonicalIds(vocabulary);
    std::vector<WindowToken> merged;
    for (const int64_t start : layout_.chunkStarts(count)) {
        auto window = transcribeWindow(samples, start, std::min(count, start + layout_.windowSamples()));
        merged = merged.empty() ? std::move(window) : processor.mergeChunks(merged, window, spliceSafe, caseVariants);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const WindowToken& a, const WindowToken& b) { return a.timestamp < b.timestamp; });
    return processor.collapseSeamWordDuplicates(merged, vocabulary);
}

std::string UnifiedAsrManager::textOf(const std::vector<WindowToken>& tokens) const {
    std::string text;
    for (const auto& token : tokens)
        if (const auto piece = tokenizer_->piece(token.token)) text += *piece;
    return UnifiedModelLoading::trimmed(replacingWordMarks(text, " "));
}

std::vector<TokenTiming> UnifiedAsrManager::tokenTimings(const std::vector<WindowToken>& tokens, double secondsPerFrame,
                                                         const std::unordered_map<int64_t, std::string>& vocabulary,
                                                         std::optional<double> clipDuration) {
    std::vector<TokenTiming> out;
    for (const auto& token : tokens) {
        const auto piece = vocabulary.find(token.token);
        if (piece == vocabulary.end()) continue;
        const double start = secondsPerFrame * static_cast<double>(token.timestamp);
        if (!out.empty() && out.back().endTime > start) out.back().endTime = std::max(start, out.back().startTime);
        out.push_back({replacingWordMarks(piece->second, " "), token.token, start, start + secondsPerFrame, token.confidence});
    }
    if (clipDuration && !out.empty() && out.back().endTime > *clipDuration)
        out.back().endTime = std::max(*clipDuration, out.back().startTime);
    return out;
}

// MARK: - Transcription

std::string UnifiedAsrManager::rescoreIfConfigured(const std::string& text, const std::vector<WindowToken>& merged,
                                                   std::span<const float> samples) {
    if (!vocabularyBoosting_ || !tokenizer_) return text;
    const double rate = static_cast<double>(config_.sampleRate);
    const auto timings = tokenTimings(merged, static_cast<double>(config_.frameSamples) / rate, tokenizer_->vocabulary(),
                                      static_cast<double>(samples.size()) / rate);
    const auto output = vocabularyBoosting_->rescore(text, timings, std::vector<float>(samples.begin(), samples.end()));
    return output ? output->text : text;
}

std::string UnifiedAsrManager::transcribeLocked(std::span<const float> samples) {
    if (!tokenizer_) throw ASRError::notInitialized();
    const auto merged = decodedTokens(samples);
    return rescoreIfConfigured(textOf(merged), merged, samples);
}

std::string UnifiedAsrManager::transcribe(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    return transcribeLocked(samples);
}

std::string UnifiedAsrManager::transcribe(const PCMBuffer& buffer) {
    const std::vector<float> samples = audioConverter_.resampleBuffer(buffer);
    return transcribe(samples);
}

UnifiedAsrManager::TranscriptionWithTimings UnifiedAsrManager::transcribeWithTimings(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    if (!tokenizer_) throw ASRError::notInitialized();
    const auto merged = decodedTokens(samples);
    const double rate = static_cast<double>(config_.sampleRate);
    TranscriptionWithTimings result{textOf(merged), tokenTimings(merged, static_cast<double>(config_.frameSamples) / rate,
                                                                 tokenizer_->vocabulary(), static_cast<double>(samples.size()) / rate)};
    if (vocabularyBoosting_)
        if (const auto output = vocabularyBoosting_->rescore(result.text, result.tokenTimings, std::vector<float>(samples.begin(), samples.end())))
            result.text = output->text;
    return result;
}

// MARK: - Streaming interface

void UnifiedAsrManager::appendAudio(const PCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    const std::vector<float> samples = audioConverter_.resampleBuffer(buffer);
    bufferedSamples_.insert(bufferedSamples_.end(), samples.begin(), samples.end());
}

std::string UnifiedAsrManager::finish() {
    std::lock_guard lock(mutex_);
    std::string text = transcribeLocked(bufferedSamples_);
    bufferedSamples_.clear();
    lastTranscript_ = text;
    if (partialCallback_) partialCallback_(text);
    return text;
}

void UnifiedAsrManager::reset() {
    std::lock_guard lock(mutex_);
    bufferedSamples_.clear();
    lastTranscript_.clear();
    if (rnntDecoder_) rnntDecoder_->reset();
}

void UnifiedAsrManager::cleanup() noexcept {
    std::lock_guard lock(mutex_);
    bufferedSamples_.clear();
    lastTranscript_.clear();
    encoder_.reset();
    decoder_.reset();
    jointDecision_.reset();
    rnntDecoder_.reset();
    melExtractor_.reset();
    tokenizer_.reset();
    logger_.info("UnifiedAsrManager resources cleaned up");
}

void UnifiedAsrManager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

std::string UnifiedAsrManager::getPartialTranscript() {
    std::lock_guard lock(mutex_);
    return lastTranscript_;
}

StreamingDecodeStats UnifiedAsrManager::decodeStats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

size_t UnifiedAsrManager::bufferedSampleCount() const {
    std::lock_guard lock(mutex_);
    return bufferedSamples_.size();
}

}  // namespace teglo
