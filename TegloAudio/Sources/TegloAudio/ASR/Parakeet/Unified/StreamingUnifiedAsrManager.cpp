#include "TegloAudio/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.hpp"

#include <algorithm>
#include <mutex>

#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"

namespace teglo {

namespace fs = std::filesystem;


// MARK: - Windows

std::optional<UnifiedStreamingWindower::WindowPlan> UnifiedStreamingWindower::nextWindow(int64_t totalSamples, bool isFinal) {
    if (finalFlushEmitted) return std::nullopt;
    int64_t end = consumedSamples + config.chunkSamples() + (consumedSamples == 0 ? config.rightSamples() : 0);
    if (totalSamples < end) {
        if (isFinal && (consumedSamples < totalSamples || (consumedSamples == totalSamples && totalSamples > 0))) end = totalSamples;
        else return std::nullopt;
    }
    const bool final = isFinal && end >= totalSamples;
    if (final) finalFlushEmitted = true;
    const int64_t earliest = std::max<int64_t>(end - config.windowSamples(), 0);
    const int64_t start = (earliest + config.frameSamples - 1) / config.frameSamples * config.frameSamples;
    consumedSamples = end;
    return WindowPlan{start, end, start / config.frameSamples, final ? 0 : config.rightFrames};
}

// MARK: - Construction and loading

StreamingUnifiedAsrManager::StreamingUnifiedAsrManager(std::optional<MLModelConfiguration> configuration, UnifiedConfig config,
                                                       UnifiedEncoderPrecision encoderPrecision)
    : config_(config),
      encoderPrecision_(encoderPrecision),
      windower_{config},
      mlConfiguration_(configuration.value_or(MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine))) {}

MLModelConfiguration StreamingUnifiedAsrManager::mlConfiguration() const {
    std::lock_guard lock(mutex_);
    return mlConfiguration_;
}

void StreamingUnifiedAsrManager::setMlConfiguration(const MLModelConfiguration& configuration) {
    std::lock_guard lock(mutex_);
    mlConfiguration_ = configuration;
}

std::string StreamingUnifiedAsrManager::displayName() const {
    return "Parakeet Unified 0.6B (" + std::to_string(config_.latencyMs()) + "ms)";
}

void StreamingUnifiedAsrManager::loadModels() { loadModels(std::nullopt, std::nullopt); }

void StreamingUnifiedAsrManager::loadModels(const std::optional<fs::path>& modelsRoot,
                                            const std::optional<MLModelConfiguration>& configuration,
                                            const DownloadProgressHandler& progressHandler, const ModelHub::CallOptions& options) {
    std::lock_guard lock(mutex_);
    if (configuration) mlConfiguration_ = *configuration;
    const fs::path root = modelsRoot ? *modelsRoot : MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = root / folderName(Repo::parakeetUnified);
    const std::set<std::string> required{ModelNames::ParakeetUnified::streamingEncoderFile(encoderPrecision_, config_.contextSuffix()),
                                         ModelNames::ParakeetUnified::decoderFile, ModelNames::ParakeetUnified::jointDecisionFile,
                                         "vocab.json"};
    const std::optional<std::string> variant =
        encoderPrecision_ == UnifiedEncoderPrecision::fp16 ? std::optional<std::string>("fp16") : std::nullopt;
    ModelHub::loadWithRecovery<int>(Repo::parakeetUnified, root, required, variant, DownloadConfig::default_, progressHandler,
                                    [&] {
                                        loadFromFolder(folder);
                                        return 0;
                                    },
                                    options);
}

void StreamingUnifiedAsrManager::loadModels(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    loadFromFolder(folder);
}

void StreamingUnifiedAsrManager::loadFromFolder(const fs::path& folder) {
    logger_.info("Loading Parakeet Unified CoreML models from " + folder.string() + "...");
    const auto cpuOnly = UnifiedModelLoading::cpuOnly();
    encoder_ = UnifiedModelLoading::loadEncoder(
        folder / ModelNames::ParakeetUnified::streamingEncoderFile(encoderPrecision_, config_.contextSuffix()), encoderPrecision_,
        mlConfiguration_, logger_);
    decoder_ = MLModel::load(folder / ModelNames::ParakeetUnified::decoderFile, cpuOnly);
    jointDecision_ = MLModel::load(folder / ModelNames::ParakeetUnified::jointDecisionFile, cpuOnly);
    tokenizer_ = std::make_shared<const Tokenizer>(folder / "vocab.json");
    rnntDecoder_.emplace(decoder_, jointDecision_, config_);
    rnntDecoder_->setStats(&stats_);
    melExtractor_ = UnifiedMelExtractor::forWindow(config_, config_.windowSamples());
    stats_ = {};
    logger_.info("Parakeet Unified models loaded (latency " + std::to_string(config_.latencyMs()) + "ms).");
}

// MARK: - Intake and decoding

void StreamingUnifiedAsrManager::requireLoaded() const {
    if (!melExtractor_ || !encoder_ || !decoder_ || !jointDecision_ || !rnntDecoder_) throw ASRError::notInitialized();
}

void StreamingUnifiedAsrManager::appendAudio(const PCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    const std::vector<float> converted = audioConverter_.resampleBuffer(buffer);
    if (windower_.finalFlushEmitted) resetLocked();
    samples_.insert(samples_.end(), converted.begin(), converted.end());
    if (vocabularyBoosting_) vocabAudio_.insert(vocabAudio_.end(), converted.begin(), converted.end());
}

void StreamingUnifiedAsrManager::processBufferedAudio() {
    std::lock_guard lock(mutex_);
    requireLoaded();
    runWindows(false);
}

std::string StreamingUnifiedAsrManager::finish() {
    std::lock_guard lock(mutex_);
    if (!tokenizer_) throw ASRError::notInitialized();
    requireLoaded();
    runWindows(true);
    return currentTranscript();
}

void StreamingUnifiedAsrManager::runWindows(bool isFinal) {
    while (true) {
        const auto plan = windower_.nextWindow(samplesGlobalStart_ + static_cast<int64_t>(samples_.size()), isFinal);
        if (!plan) {
            maybeRescoreSegment(isFinal);
            return;
        }
        processWindow(*plan);
        trimBuffer();
    }
}

void StreamingUnifiedAsrManager::processWindow(const UnifiedStreamingWindower::WindowPlan& plan) {
    if (!melExtractor_ || !encoder_) throw ASRError::notInitialized();
    StreamingChunkTimer timer(stats_);
    const int64_t localStart = plan.startSample - samplesGlobalStart_;
    const int64_t localEnd = plan.endSample - samplesGlobalStart_;
    if (localStart < 0 || static_cast<int64_t>(samples_.size()) < localEnd)
        throw ASRError::processingFailed("Streaming window out of range (trimmed too aggressively)");
    std::vector<float> window(static_cast<size_t>(config_.windowSamples()), 0.0f);
    std::copy(samples_.begin() + localStart, samples_.begin() + localEnd, window.begin());
    auto [mel, melLength] = melExtractor_->features(window, localEnd - localStart);

    const auto output = stats_.predict(*encoder_, UnifiedEncoderFeatureProvider(mel, melLength));
    const auto encoded = output->multiArray("encoder");
    const auto encodedLength = output->multiArray("encoder_length");
    if (!encoded || !encodedLength || encoded->shape().size() != 3 || encodedLength->count() < 1)
        throw ASRError::processingFailed("Unified encoder failed to produce output");
    const int64_t valid = std::min<int64_t>(encoded->shape()[2], static_cast<int64_t>((*encodedLength)[0]));
    const int64_t first = windower_.decodedFrames - plan.startFrame;
    const int64_t last = valid - plan.rightContextFrames;
    std::vector<UnifiedRnntDecoder::Emission> emissions;
    if (first >= 0 && first < last) {
        windower_.decodedFrames = plan.startFrame + last;
        emissions = rnntDecoder_->decode(*encoded, {first, last}, plan.startFrame);
    }
    stats_.chunks += 1;
    stats_.audioSamples = windower_.consumedSamples;

    if (tokenizer_) {
        const double frameSeconds = static_cast<double>(config_.frameSamples) / static_cast<double>(config_.sampleRate);
        for (const auto& emission : emissions) {
            const auto piece = tokenizer_->piece(emission.token);
            if (!piece) continue;
            TokenTiming timing{replacingWordMarks(*piece, " "), emission.token, frameSeconds * static_cast<double>(emission.frame), 0,
                               emission.prob};
            timing.endTime = timing.startTime + frameSeconds;
            appendTiming(pendingTokenTimings_, timing);
            if (vocabularyBoosting_) appendTiming(vocabTimings_, timing);
            else transcriptCache_ += timing.token;
        }
    }
    if (!emissions.empty() && partialCallback_) partialCallback_(currentTranscript());
}

void StreamingUnifiedAsrManager::appendTiming(std::vector<TokenTiming>& timings, TokenTiming timing) const {
    if (!timings.empty() && timing.startTime < timings.back().endTime)
        timings.back().endTime = std::max(timings.back().startTime, timing.startTime);
    timings.push_back(std::move(timing));
}

void StreamingUnifiedAsrManager::trimBuffer() {
    const int64_t keepFrom = windower_.consumedSamples - config_.windowSamples();
    if (samplesGlobalStart_ < keepFrom && static_cast<int64_t>(samples_.size()) >= keepFrom - samplesGlobalStart_) {
        samples_.erase(samples_.begin(), samples_.begin() + (keepFrom - samplesGlobalStart_));
        samplesGlobalStart_ = keepFrom;
    }
}

std::string StreamingUnifiedAsrManager::currentTranscript() const {
    if (!vocabularyBoosting_) return UnifiedModelLoading::trimmed(transcriptCache_);
    std::string text = rescoredTranscript_;
    for (const auto& timing : vocabTimings_) text += timing.token;
    return UnifiedModelLoading::trimmed(text);
}

std::string StreamingUnifiedAsrManager::getPartialTranscript() {
    std::lock_guard lock(mutex_);
    return currentTranscript();
}

void StreamingUnifiedAsrManager::setPartialTranscriptCallback(StreamingTranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

std::vector<TokenTiming> StreamingUnifiedAsrManager::consumeTokenTimings() {
    std::lock_guard lock(mutex_);
    return std::exchange(pendingTokenTimings_, {});
}

std::vector<WordTiming> StreamingUnifiedAsrManager::consumeWordTimings() {
    std::lock_guard lock(mutex_);
    return buildWordTimings(std::exchange(pendingTokenTimings_, {}));
}

StreamingDecodeStats StreamingUnifiedAsrManager::decodeStats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

size_t StreamingUnifiedAsrManager::bufferedSampleCount() const {
    std::lock_guard lock(mutex_);
    return samples_.size();
}

int64_t StreamingUnifiedAsrManager::samplesGlobalStart() const {
    std::lock_guard lock(mutex_);
    return samplesGlobalStart_;
}

size_t StreamingUnifiedAsrManager::vocabularyAudioCount() const {
    std::lock_guard lock(mutex_);
    return vocabAudio_.size();
}

// MARK: - Reset and clean-up

void StreamingUnifiedAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

void StreamingUnifiedAsrManager::resetLocked() {
    samples_.clear();
    samplesGlobalStart_ = 0;
    windower_ = UnifiedStreamingWindower{config_};
    transcriptCache_.clear();
    pendingTokenTimings_.clear();
    rescoredTranscript_.clear();
    vocabTimings_.clear();
    vocabAudio_.clear();
    vocabAudioGlobalStart_ = 0;
    stats_ = {};
    if (rnntDecoder_) rnntDecoder_->reset();
}

void StreamingUnifiedAsrManager::cleanup() noexcept {
    std::lock_guard lock(mutex_);
    try {
        resetLocked();
    } catch (...) {
    }
    encoder_.reset();
    decoder_.reset();
    jointDecision_.reset();
    rnntDecoder_.reset();
    tokenizer_.reset();
    melExtractor_.reset();
    logger_.info("StreamingUnifiedAsrManager resources cleaned up");
}

// MARK: - Custom vocabulary

void StreamingUnifiedAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                                             std::optional<VocabularyRescorer::Config> config) {
    std::lock_guard lock(mutex_);
    VocabularyBoostingSession session(vocabulary, ctcModels, config ? *config : VocabularyBoostingSession::itnDefaultConfig());
    vocabularyBoosting_.emplace(std::move(session));
    vocabAudio_.clear();
    vocabAudioGlobalStart_ = samplesGlobalStart_ + static_cast<int64_t>(samples_.size());
    rescoredTranscript_ += transcriptCache_;
    transcriptCache_.clear();
    logger_.info("Vocabulary boosting configured with " + std::to_string(vocabulary.terms().size()) + " terms");
}

std::optional<size_t> StreamingUnifiedAsrManager::vocabSegmentCut(const std::vector<TokenTiming>& timings, bool force) {
    if (timings.empty()) return std::nullopt;
    if (force) return timings.size();
    for (size_t i = timings.size(); i-- > 0;)
        if (!timings[i].token.empty() && timings[i].token.front() == ' ') {
            if (i >= 1) return i;
            return std::nullopt;
        }
    return std::nullopt;
}

std::vector<TokenTiming> StreamingUnifiedAsrManager::segmentLocalTimings(const std::vector<TokenTiming>& timings,
                                                                         double segmentStartSeconds) {
    std::vector<TokenTiming> out;
    for (const auto& timing : timings)
        if (timing.startTime >= segmentStartSeconds)
            out.push_back({timing.token, timing.tokenId, timing.startTime - segmentStartSeconds,
                           std::max(timing.endTime - segmentStartSeconds, 0.0), timing.confidence});
    return out;
}

std::string StreamingUnifiedAsrManager::segmentFinalText(const std::string& segmentText, const std::optional<std::string>& rescored) {
    if (!rescored) return segmentText;
    const bool spaced = !segmentText.empty() && segmentText.front() == ' ';
    return spaced && (rescored->empty() || rescored->front() != ' ') ? " " + *rescored : *rescored;
}

void StreamingUnifiedAsrManager::dropVocabAudio(int64_t count) {
    if (count <= 0) return;
    count = std::min<int64_t>(count, static_cast<int64_t>(vocabAudio_.size()));
    vocabAudio_.erase(vocabAudio_.begin(), vocabAudio_.begin() + count);
    vocabAudioGlobalStart_ += count;
}

void StreamingUnifiedAsrManager::maybeRescoreSegment(bool force) {
    if (!vocabularyBoosting_) return;
    const auto audioCount = static_cast<int64_t>(vocabAudio_.size());
    if (vocabTimings_.empty()) {
        if (audioCount > config_.windowSamples()) dropVocabAudio(audioCount - config_.windowSamples());
        return;
    }
    if (!force && static_cast<double>(audioCount) < static_cast<double>(config_.sampleRate) * vocabSegmentSeconds_) return;
    const auto cut = vocabSegmentCut(vocabTimings_, force);
    if (!cut) return;
    const std::vector<TokenTiming> segment(vocabTimings_.begin(), vocabTimings_.begin() + static_cast<std::ptrdiff_t>(*cut));
    std::string segmentText;
    for (const auto& timing : segment) segmentText += timing.token;
    const auto local =
        segmentLocalTimings(segment, static_cast<double>(vocabAudioGlobalStart_) / static_cast<double>(config_.sampleRate));
    std::optional<std::string> rescored;
    if (local.size() == segment.size())
        if (const auto output = vocabularyBoosting_->rescore(segmentText, local, vocabAudio_)) rescored = output->text;
    const std::string finalText = segmentFinalText(segmentText, rescored);
    rescoredTranscript_ += finalText;
    vocabTimings_.erase(vocabTimings_.begin(), vocabTimings_.begin() + static_cast<std::ptrdiff_t>(*cut));
    if (!vocabTimings_.empty()) {
        const auto keepFrom =
            static_cast<int64_t>((vocabTimings_.front().startTime - vocabPreRollSeconds_) * static_cast<double>(config_.sampleRate));
        if (vocabAudioGlobalStart_ < keepFrom) dropVocabAudio(keepFrom - vocabAudioGlobalStart_);
    } else {
        dropVocabAudio(static_cast<int64_t>(vocabAudio_.size()));
    }
    if (finalText != segmentText && partialCallback_) partialCallback_(currentTranscript());
}

}  // namespace teglo
