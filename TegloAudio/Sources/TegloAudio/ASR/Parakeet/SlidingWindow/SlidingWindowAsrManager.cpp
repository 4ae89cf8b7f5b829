#include "TegloAudio/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/ThreadSettling.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManagerTokenProcessing.hpp"

namespace teglo {

namespace {

constexpr double swSampleRate = 16000;
// Sample counts beyond this are refused rather than converted: the schedule adds a few of them.
constexpr double swLargestSampleCount = 4.0e18;

bool swFitsSampleCount(double seconds) {
    return std::isfinite(seconds) && std::fabs(seconds * swSampleRate) < swLargestSampleCount;
}

int64_t swSamples(double seconds) {
    if (!swFitsSampleCount(seconds)) return seconds > 0 ? static_cast<int64_t>(swLargestSampleCount) : 0;
    return static_cast<int64_t>(seconds * swSampleRate);
}

std::string swDescribe(std::exception_ptr error) {
    if (!error) return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

bool swIsCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const daxel::CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string swFixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::vector<std::string> swSpaceWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = std::min(text.find(' ', i), text.size());
        if (end > i) words.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

std::string swNormalisedWord(const std::string& word) {
    std::string lower;
    for (unsigned char c : word) lower += static_cast<char>(std::tolower(c));
    auto trimmed = [](unsigned char c) { return std::ispunct(c) || c == ' ' || c == '\t'; };
    size_t begin = 0, end = lower.size();
    while (begin < end && trimmed(static_cast<unsigned char>(lower[begin]))) ++begin;
    while (end > begin && trimmed(static_cast<unsigned char>(lower[end - 1]))) --end;
    return lower.substr(begin, end - begin);
}

// Cuts `candidate` off the end of `text` (the whole text, or a space and the candidate).
bool swCutEnding(std::string& text, const std::string& candidate) {
    if (text == candidate) {
        text.clear();
        return true;
    }
    const std::string ending = " " + candidate;
    if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
        text.resize(text.size() - ending.size());
        return true;
    }
    return false;
}

}  // namespace

// MARK: - Configuration

SlidingWindowAsrConfig::SlidingWindowAsrConfig(double chunkSeconds, double hypothesisChunkSeconds,
                                               double leftContextSeconds, double rightContextSeconds,
                                               double minContextForConfirmation, double confirmationThreshold,
                                               std::optional<TdtConfig> tdtConfig, std::optional<Language> language)
    : chunkSeconds(chunkSeconds),
      hypothesisChunkSeconds(hypothesisChunkSeconds),
      leftContextSeconds(leftContextSeconds),
      rightContextSeconds(rightContextSeconds),
      minContextForConfirmation(minContextForConfirmation),
      confirmationThreshold(confirmationThreshold),
      tdtConfig(std::move(tdtConfig)),
      language(language) {}

SlidingWindowAsrConfig::SlidingWindowAsrConfig(double confirmationThreshold, double chunkDuration)
    : SlidingWindowAsrConfig(chunkDuration, std::min(chunkDuration * 0.5, 1.0), 2.0, 2.0, 10.0, confirmationThreshold,
                             std::nullopt, std::nullopt) {}

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::defaultConfig() {
    static const SlidingWindowAsrConfig config(11.0, 2.0, 2.0, 2.0, 10.0, 0.85, std::nullopt, std::nullopt);
    return config;
}

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::streaming() {
    static const SlidingWindowAsrConfig config(11.0, 1.0, 2.0, 2.0, 10.0, 0.8, std::nullopt, std::nullopt);
    return config;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::custom(double chunkDuration, double confirmationThreshold) {
    return SlidingWindowAsrConfig(confirmationThreshold, chunkDuration);
}

int64_t SlidingWindowAsrConfig::windowSamples() const {
    return swSamples(leftContextSeconds) + swSamples(chunkSeconds) + swSamples(rightContextSeconds);
}

ASRConfig SlidingWindowAsrConfig::asrConfig() const {
    return ASRConfig(16000, tdtConfig.value_or(TdtConfig{}), 1024, 4, true, 480000, std::nullopt, false, true, 1.5);
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::applying(const TdtConfig& tdt) const {
    SlidingWindowAsrConfig copy = *this;
    copy.tdtConfig = tdt;
    return copy;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::applyingLanguage(std::optional<Language> lang) const {
    SlidingWindowAsrConfig copy = *this;
    copy.language = lang;
    return copy;
}

void SlidingWindowAsrConfig::validate() const {
    const std::pair<const char*, double> durations[] = {
        {"chunkSeconds", chunkSeconds}, {"leftContextSeconds", leftContextSeconds}, {"rightContextSeconds", rightContextSeconds}};
    for (const auto& [name, seconds] : durations)
        if (!swFitsSampleCount(seconds))
            throw SlidingWindowAsrError::invalidConfiguration(std::string(name) + " = " + describeFloating(seconds) +
                                                              " is not a finite duration of a representable sample count");
    if (swSamples(chunkSeconds) < 1)
        throw SlidingWindowAsrError::invalidConfiguration("chunkSeconds = " + describeFloating(chunkSeconds) +
                                                          " gives no samples; the window schedule would never advance");
    const int64_t samples = windowSamples();
    if (samples > maximumWindowSamples)
        throw SlidingWindowAsrError::invalidConfiguration(
            "leftContextSeconds + chunkSeconds + rightContextSeconds = " +
            describeFloating(leftContextSeconds + chunkSeconds + rightContextSeconds) + "s (" + std::to_string(samples) +
            " samples) exceeds the model's maximum input of " + describeFloating(15.0) + "s (" +
            std::to_string(maximumWindowSamples) + " samples at 16 kHz)");
}

std::vector<std::string> SlidingWindowTranscriptionUpdate::tokens() const {
    std::vector<std::string> out;
    for (const auto& timing : tokenTimings) out.push_back(timing.token);
    return out;
}

// MARK: - Errors

std::string_view audioSourceName(AudioSource source) {
    return source == AudioSource::microphone ? "microphone" : "system";
}

SlidingWindowAsrError SlidingWindowAsrError::streamAlreadyExists(AudioSource source) {
    SlidingWindowAsrError e(Kind::streamAlreadyExists,
                            "A stream already exists for source: " + std::string(audioSourceName(source)));
    e.source_ = source;
    return e;
}

SlidingWindowAsrError SlidingWindowAsrError::audioBufferProcessingFailed(std::exception_ptr error) {
    SlidingWindowAsrError e(Kind::audioBufferProcessingFailed, "Audio buffer processing failed: " + swDescribe(error));
    e.underlying_ = error;
    return e;
}

SlidingWindowAsrError SlidingWindowAsrError::audioConversionFailed(std::exception_ptr error) {
    SlidingWindowAsrError e(Kind::audioConversionFailed, "Audio conversion failed: " + swDescribe(error));
    e.underlying_ = error;
    return e;
}

SlidingWindowAsrError SlidingWindowAsrError::modelProcessingFailed(std::exception_ptr error) {
    SlidingWindowAsrError e(Kind::modelProcessingFailed, "Model processing failed: " + swDescribe(error));
    e.underlying_ = error;
    return e;
}

SlidingWindowAsrError SlidingWindowAsrError::invalidConfiguration(std::string message) {
    SlidingWindowAsrError e(Kind::invalidConfiguration, "Invalid configuration: " + message);
    e.message_ = std::move(message);
    return e;
}

SlidingWindowAsrError SlidingWindowAsrError::modelsNotLoaded() {
    return SlidingWindowAsrError(Kind::modelsNotLoaded, "ASR models have not been loaded");
}

SlidingWindowAsrError SlidingWindowAsrError::bufferOverflow() {
    return SlidingWindowAsrError(Kind::bufferOverflow, "Audio buffer overflow occurred");
}

std::string SlidingWindowAsrError::textForm() const {
    switch (kind_) {
        case Kind::streamAlreadyExists: return "streamAlreadyExists(" + std::string(audioSourceName(*source_)) + ")";
        case Kind::audioBufferProcessingFailed: return "audioBufferProcessingFailed(" + swDescribe(underlying_) + ")";
        case Kind::audioConversionFailed: return "audioConversionFailed(" + swDescribe(underlying_) + ")";
        case Kind::modelProcessingFailed: return "modelProcessingFailed(" + swDescribe(underlying_) + ")";
        case Kind::invalidConfiguration: return "invalidConfiguration(\"" + message_ + "\")";
        case Kind::modelsNotLoaded: return "modelsNotLoaded";
        case Kind::bufferOverflow: return "bufferOverflow";
    }
    return description_;
}

// MARK: - Manager

// The stored producer end of the update stream. Each stream's termination clears the stored end
// only when it is still that stream's, so an old consumer leaving never silences a newer one.
struct SlidingWindowAsrManager::UpdateSink {
    std::mutex mutex;
    std::optional<daxel::AsyncStream<SlidingWindowTranscriptionUpdate>::Continuation> continuation;
    uint64_t generation = 0;

    void yield(SlidingWindowTranscriptionUpdate update) {
        std::optional<daxel::AsyncStream<SlidingWindowTranscriptionUpdate>::Continuation> target;
        {
            std::lock_guard lock(mutex);
            target = continuation;
        }
        if (target) target->yield(std::move(update));
    }
};

SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config)
    : config_(std::move(config)),
      chunkSamples_(swSamples(config_.chunkSeconds)),
      leftSamples_(swSamples(config_.leftContextSeconds)),
      rightSamples_(swSamples(config_.rightContextSeconds)),
      inputBuilder_([this] {
          auto made = daxel::AsyncStream<PCMBuffer>::makeStream(daxel::BufferingPolicy::unbounded());
          inputSequence_.emplace(std::move(made.stream));
          return made.continuation;
      }()),
      updates_(std::make_shared<UpdateSink>()) {
    logger_.info("Initialized SlidingWindowAsrManager with config: chunk=" + describeFloating(config_.chunkSeconds) +
                 "s left=" + describeFloating(config_.leftContextSeconds) +
                 "s right=" + describeFloating(config_.rightContextSeconds) + "s");
}

SlidingWindowAsrManager::~SlidingWindowAsrManager() {
    inputBuilder_.finish();
    std::shared_ptr<daxel::Task<void>> task;
    {
        std::lock_guard lock(actor_);
        task = std::move(recognizerTask_);
        if (task) task->cancel();
    }
    task.reset();  // joins the task's thread
}

std::string SlidingWindowAsrManager::volatileTranscript() {
    std::lock_guard lock(actor_);
    return volatileTranscript_;
}

std::string SlidingWindowAsrManager::confirmedTranscript() {
    std::lock_guard lock(actor_);
    return confirmedTranscript_;
}

AudioSource SlidingWindowAsrManager::source() {
    std::lock_guard lock(actor_);
    return audioSource_;
}

std::shared_ptr<const VocabularyBoostingSession> SlidingWindowAsrManager::vocabularyBoosting() {
    std::lock_guard lock(actor_);
    return vocabularyBoosting_;
}

void SlidingWindowAsrManager::setVocabularyBoosting(std::shared_ptr<const VocabularyBoostingSession> session) {
    std::lock_guard lock(actor_);
    vocabularyBoosting_ = std::move(session);
}

int64_t SlidingWindowAsrManager::processedChunks() {
    std::lock_guard lock(actor_);
    return processedChunks_;
}

int64_t SlidingWindowAsrManager::failedWindowCount() {
    std::lock_guard lock(actor_);
    return failedWindowCount_;
}

std::optional<SlidingWindowAsrError> SlidingWindowAsrManager::lastWindowError() {
    std::lock_guard lock(actor_);
    return lastWindowError_;
}

void SlidingWindowAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary,
                                                          const CtcModels& ctcModels,
                                                          std::optional<VocabularyRescorer::Config> config) {
    auto session = std::make_shared<const VocabularyBoostingSession>(vocabulary, ctcModels, std::move(config));
    std::lock_guard lock(actor_);
    vocabularyBoosting_ = std::move(session);
    const size_t n = vocabulary.terms().size();
    logger_.info("Vocabulary boosting configured with " + std::to_string(n) + " terms (isLargeVocab: " +
                 (n > static_cast<size_t>(ContextBiasingConstants::largeVocabThreshold) ? "true" : "false") + ")");
}

void SlidingWindowAsrManager::loadModels(std::optional<std::filesystem::path> to,
                                         const DownloadProgressHandler& progressHandler) {
    logger_.info("Loading ASR models...");
    const auto folder = AsrModels::download(std::move(to), false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                                            progressHandler);
    const AsrModels models = AsrModels::load(folder, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                                             std::nullopt, progressHandler);
    loadModels(models);
}

void SlidingWindowAsrManager::loadModels(const AsrModels& models) {
    std::lock_guard lock(actor_);
    logger_.info("Loading SlidingWindowAsrManager with provided models");
    asrManager_ = std::make_shared<AsrManager>(config_.asrConfig(), std::nullopt);
    asrManager_->loadModels(models);
    logger_.info("SlidingWindowAsrManager loaded successfully");
}

bool SlidingWindowAsrManager::taskRunning() const {
    if (!taskRun_) return false;
    std::lock_guard lock(taskRun_->mutex);
    return !taskRun_->finished;
}

void SlidingWindowAsrManager::startStreaming(AudioSource source) {
    std::lock_guard lock(actor_);
    config_.validate();
    if (!asrManager_) throw ASRError::notInitialized();
    // The input stream has one reader: a second task would take buffers from the first.
    if (taskRunning()) throw SlidingWindowAsrError::streamAlreadyExists(source);
    logger_.info("Starting sliding-window ASR engine for source: " + std::string(audioSourceName(source)) + "...");
    audioSource_ = source;
    decoderState_.emplace(TdtDecoderState::make(asrManager_->decoderLayerCount()));
    segmentIndex_ = 0;
    lastProcessedFrame_ = 0;
    accumulatedTokens_.clear();
    accumulatedTokenTimestamps_.clear();
    lastWindowRenderedLastWord_.reset();
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    startTime_ = std::chrono::system_clock::now();
    auto run = std::make_shared<TaskRun>();
    taskRun_ = run;
    recognizerTask_ = std::make_shared<daxel::Task<void>>([this, run](std::stop_token stop) { runRecognition(stop, run); });
    logger_.info("Sliding-window ASR engine started successfully");
}

void SlidingWindowAsrManager::runRecognition(const std::stop_token& stop, const std::shared_ptr<TaskRun>& run) {
    logger_.info("Recognition task started, waiting for audio...");
    bool flush = true;
    try {
        for (;;) {
            std::optional<PCMBuffer> buffer = inputSequence_->next(stop);
            if (!buffer) break;
            std::lock_guard lock(actor_);
            std::vector<float> samples;
            try {
                samples = audioConverter_.resampleBuffer(*buffer);
            } catch (...) {
                const auto error = std::current_exception();
                if (swIsCancellation(error) || stop.stop_requested()) {
                    flush = false;
                    break;
                }
                const auto wrapped = SlidingWindowAsrError::audioBufferProcessingFailed(error);
                logger_.error("Audio buffer processing error: " + wrapped.localizedDescription());
                attemptErrorRecovery(wrapped);
                continue;
            }
            appendSamplesAndProcess(samples, stop);
        }
        if (flush) {
            std::lock_guard lock(actor_);
            flushRemaining(stop);
            logger_.info("Recognition task completed");
        }
    } catch (...) {
        std::lock_guard lock(run->mutex);
        run->finished = true;
        run->done.notify_all();
        throw;
    }
    std::lock_guard lock(run->mutex);
    run->finished = true;
    run->done.notify_all();
}

void SlidingWindowAsrManager::streamAudio(const PCMBuffer& buffer) { inputBuilder_.yield(buffer); }

daxel::AsyncStream<SlidingWindowTranscriptionUpdate> SlidingWindowAsrManager::transcriptionUpdates() {
    auto made = daxel::AsyncStream<SlidingWindowTranscriptionUpdate>::makeStream(daxel::BufferingPolicy::unbounded());
    uint64_t generation = 0;
    // The replaced end may be the last one of its stream: ending that stream runs its handler,
    // which takes the sink's lock, so it goes only after the lock is released.
    std::optional<daxel::AsyncStream<SlidingWindowTranscriptionUpdate>::Continuation> replaced;
    {
        std::lock_guard lock(updates_->mutex);
        generation = ++updates_->generation;
        replaced = std::exchange(updates_->continuation, made.continuation);
    }
    replaced.reset();
    std::weak_ptr<UpdateSink> weak = updates_;
    made.continuation.onTermination([weak, generation](daxel::StreamTermination) {
        if (auto sink = weak.lock()) {
            std::lock_guard lock(sink->mutex);
            if (sink->generation == generation) sink->continuation.reset();
        }
    });
    return std::move(made.stream);
}

std::string SlidingWindowAsrManager::finish() {
    std::shared_ptr<TaskRun> run;
    {
        std::lock_guard lock(actor_);
        logger_.info("Finishing sliding-window ASR...");
        inputBuilder_.finish();
        run = taskRun_;
    }
    if (run) {
        std::unique_lock wait(run->mutex);
        daxel::ThreadSettling::willBlock();
        run->done.wait(wait, [&] { return run->finished; });
    }
    std::lock_guard lock(actor_);
    if (processedChunks_ == 0 && lastWindowError_) {
        logger_.error("All " + std::to_string(failedWindowCount_) +
                      " window(s) failed to process; throwing last error instead of returning an empty transcript");
        throw *lastWindowError_;
    }
    if (failedWindowCount_ > 0)
        logger_.warning(std::to_string(failedWindowCount_) +
                        " window(s) failed during streaming; transcript may be missing segments");
    std::string text;
    if (!vocabularyBoosting_ && !accumulatedTokens_.empty() && asrManager_) {
        text = asrManager_->convertTokensToText(accumulatedTokens_);
    } else {
        text = appendingVolatile(confirmedTranscript_, volatileTranscript_);
    }
    logger_.info("Final transcription: " + std::to_string(text.size()) + " characters");
    return text;
}

void SlidingWindowAsrManager::reset() {
    std::lock_guard lock(actor_);
    volatileTranscript_.clear();
    confirmedTranscript_.clear();
    processedChunks_ = 0;
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    startTime_ = std::chrono::system_clock::now();
    sampleBuffer_.clear();
    bufferStartIndex_ = 0;
    nextWindowCenterStart_ = 0;
    if (asrManager_) decoderState_.emplace(TdtDecoderState::make(asrManager_->decoderLayerCount()));
    segmentIndex_ = 0;
    lastProcessedFrame_ = 0;
    accumulatedTokens_.clear();
    accumulatedTokenTimestamps_.clear();
    lastWindowRenderedLastWord_.reset();
    logger_.info("SlidingWindowAsrManager reset for source: " + std::string(audioSourceName(audioSource_)));
}

void SlidingWindowAsrManager::cancel() {
    std::optional<daxel::AsyncStream<SlidingWindowTranscriptionUpdate>::Continuation> updates;
    {
        std::lock_guard lock(actor_);
        inputBuilder_.finish();
        if (recognizerTask_) recognizerTask_->cancel();
        std::lock_guard sink(updates_->mutex);
        updates = updates_->continuation;
    }
    // Its termination handler takes the sink's lock, so the stream ends outside it.
    if (updates) updates->finish();
    logger_.info("SlidingWindowAsrManager cancelled");
}

void SlidingWindowAsrManager::cleanup() {
    cancel();
    std::lock_guard lock(actor_);
    if (asrManager_) {
        asrManager_->cleanup();
        asrManager_.reset();
    }
    logger_.info("SlidingWindowAsrManager resources cleaned up");
}

// MARK: - Window schedule

double SlidingWindowAsrManager::receivedSeconds() const {
    return static_cast<double>(bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size())) / swSampleRate;
}

void SlidingWindowAsrManager::trimBuffer() {
    const int64_t keepFrom = std::max<int64_t>(0, nextWindowCenterStart_ - leftSamples_ - chunkSamples_);
    const int64_t drop = keepFrom - bufferStartIndex_;
    if (drop >= 1 && drop <= static_cast<int64_t>(sampleBuffer_.size())) {
        sampleBuffer_.erase(sampleBuffer_.begin(), sampleBuffer_.begin() + drop);
        bufferStartIndex_ += drop;
    }
}

void SlidingWindowAsrManager::appendSamplesAndProcess(const std::vector<float>& samples, const std::stop_token& stop) {
    sampleBuffer_.insert(sampleBuffer_.end(), samples.begin(), samples.end());
    // A chunk of no samples never gets here: validation refuses it before a task starts.
    while (chunkSamples_ >= 1) {
        const int64_t endOfAudio = bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size());
        const int64_t centre = nextWindowCenterStart_;
        const int64_t windowEnd = centre + chunkSamples_ + rightSamples_;
        if (endOfAudio < windowEnd) break;
        const int64_t windowStart = std::max<int64_t>(0, centre - leftSamples_);
        const int64_t first = windowStart - bufferStartIndex_;
        const int64_t last = windowEnd - bufferStartIndex_;
        if (!(last <= static_cast<int64_t>(sampleBuffer_.size()) && std::max<int64_t>(0, first) < last)) break;
        const std::vector<float> window(sampleBuffer_.begin() + std::max<int64_t>(0, first), sampleBuffer_.begin() + last);
        processWindow(window, windowStart, false, stop);
        nextWindowCenterStart_ = centre + chunkSamples_;
        trimBuffer();
    }
}

void SlidingWindowAsrManager::flushRemaining(const std::stop_token& stop) {
    while (chunkSamples_ >= 1) {
        const int64_t endOfAudio = bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size());
        const int64_t centre = nextWindowCenterStart_;
        if (centre >= endOfAudio) break;
        const int64_t length = std::min(endOfAudio - centre, chunkSamples_);
        const int64_t windowEnd = centre + length;
        int64_t windowStart = std::max<int64_t>(0, centre - leftSamples_);
        const bool isLast = windowEnd >= endOfAudio;
        if (isLast) windowStart = std::min(windowStart, std::max<int64_t>(0, windowEnd - chunkSamples_ - leftSamples_));
        const int64_t first = windowStart - bufferStartIndex_;
        const int64_t last = windowEnd - bufferStartIndex_;
        if (!(last <= static_cast<int64_t>(sampleBuffer_.size()) && std::max<int64_t>(0, first) < last)) break;
        const std::vector<float> window(sampleBuffer_.begin() + std::max<int64_t>(0, first), sampleBuffer_.begin() + last);
        processWindow(window, windowStart, isLast, stop);
        nextWindowCenterStart_ = centre + length;
        trimBuffer();
    }
}

// MARK: - One window

std::vector<int64_t> SlidingWindowAsrManager::applyGlobalFrameOffset(const std::vector<int64_t>& frames,
                                                                     int64_t windowStartSample) {
    const int64_t offset = windowStartSample / 1280;
    std::vector<int64_t> out;
    out.reserve(frames.size());
    for (int64_t frame : frames) out.push_back(frame + offset);
    return out;
}

std::string SlidingWindowAsrManager::appendingVolatile(const std::string& current, const std::string& addition) {
    if (current.empty()) return addition;
    if (addition.empty()) return current;
    return current + " " + addition;
}

std::optional<std::string> SlidingWindowAsrManager::renderedLastWord(
    const std::string& rawText, const std::string& renderedText,
    const std::vector<VocabularyRescorer::RescoringResult>& replacements) {
    const auto rawWords = swSpaceWords(rawText);
    if (rawWords.empty()) return std::nullopt;
    const std::string last = swNormalisedWord(rawWords.back());
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
        if (!it->shouldReplace) continue;
        if (swNormalisedWord(it->originalWord) != last) continue;
        if (it->replacementWord && !it->replacementWord->empty()) return *it->replacementWord;
        break;
    }
    const auto rendered = swSpaceWords(renderedText);
    if (rendered.empty()) return std::nullopt;
    return rendered.back();
}

void SlidingWindowAsrManager::processWindow(const std::vector<float>& samples, int64_t windowStartSample,
                                            bool isLastChunk, const std::stop_token& stop) {
    const auto started = std::chrono::steady_clock::now();
    if (!asrManager_) return;
    const int64_t frameOffset = windowStartSample / 1280;
    TdtDecoderState state = decoderState_ ? TdtDecoderState::copyOf(*decoderState_) : TdtDecoderState::make(asrManager_->decoderLayerCount());
    AsrManager::ChunkTranscription chunk;
    try {
        chunk = asrManager_->transcribeChunk(samples, state, accumulatedTokens_, accumulatedTokenTimestamps_, frameOffset,
                                             isLastChunk, config_.language, stop);
    } catch (...) {
        const auto error = std::current_exception();
        if (swIsCancellation(error) || stop.stop_requested()) return;
        ++failedWindowCount_;
        const auto failure = SlidingWindowAsrError::modelProcessingFailed(error);
        lastWindowError_ = failure;
        logger_.error("Model processing error (window failure #" + std::to_string(failedWindowCount_) +
                      "): " + failure.localizedDescription());
        attemptErrorRecovery(failure);
        return;
    }
    decoderState_ = std::move(state);

    const int64_t superseded = chunk.droppedPreviousTokens;
    if (superseded >= 1 && superseded < static_cast<int64_t>(accumulatedTokens_.size())) {
        const std::vector<int64_t> removed(accumulatedTokens_.end() - superseded, accumulatedTokens_.end());
        accumulatedTokens_.resize(accumulatedTokens_.size() - static_cast<size_t>(superseded));
        const size_t stampDrop = std::min(static_cast<size_t>(superseded), accumulatedTokenTimestamps_.size());
        accumulatedTokenTimestamps_.resize(accumulatedTokenTimestamps_.size() - stampDrop);
        const std::string removedText = asrManager_->convertTokensToText(removed);
        if (!removedText.empty()) {
            std::vector<std::string> candidates{removedText};
            if (lastWindowRenderedLastWord_) candidates.push_back(*lastWindowRenderedLastWord_);
            for (const auto& candidate : candidates)
                if (swCutEnding(volatileTranscript_, candidate) || swCutEnding(confirmedTranscript_, candidate)) break;
        }
    }

    const std::vector<int64_t> globalFrames = applyGlobalFrameOffset(chunk.timestamps, windowStartSample);
    const double processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    ASRResult result;
    result.text = asrManager_->convertTokensToText(chunk.tokens);
    const auto timings = AsrTokenProcessing::createTokenTimings(chunk.tokens, globalFrames, chunk.confidences, {},
                                                                asrManager_->vocabulary());
    result.tokenTimings = timings;
    const bool blank = result.text.find_first_not_of(" \t\n\r") == std::string::npos;
    result.confidence = AsrTokenProcessing::calculateConfidence(static_cast<int64_t>(chunk.tokens.size()), blank,
                                                                chunk.confidences, logger_);
    result.duration = static_cast<double>(samples.size()) / static_cast<double>(asrManager_->config().sampleRate);
    result.processingTime = processingTime;

    accumulatedTokens_.insert(accumulatedTokens_.end(), chunk.tokens.begin(), chunk.tokens.end());
    const size_t stamped = std::min(globalFrames.size(), chunk.tokens.size());
    accumulatedTokenTimestamps_.insert(accumulatedTokenTimestamps_.end(), globalFrames.begin(),
                                       globalFrames.begin() + static_cast<std::ptrdiff_t>(stamped));
    accumulatedTokenTimestamps_.insert(accumulatedTokenTimestamps_.end(), chunk.tokens.size() - stamped, -1);

    if (!globalFrames.empty())
        lastProcessedFrame_ = std::max(lastProcessedFrame_, *std::max_element(globalFrames.begin(), globalFrames.end()));
    ++segmentIndex_;
    ++processedChunks_;
    logger_.debug("Window " + std::to_string(processedChunks_) + ": '" + result.text + "' in " +
                  swFixed(processingTime, 3) + "s");

    const double received = receivedSeconds();
    std::vector<VocabularyRescorer::RescoringResult> applied;
    ASRResult finalResult = result;
    if (const auto session = vocabularyBoosting_) {
        const auto output = session->rescore(result.text, timings, samples);
        std::vector<std::string> appliedTerms;
        if (output)
            for (const auto& r : output->replacements)
                if (r.shouldReplace) {
                    applied.push_back(r);
                    if (r.replacementWord) appliedTerms.push_back(*r.replacementWord);
                }
        finalResult = result.withRescoring(output ? output->text : result.text,
                                           output ? output->detectedTerms : std::vector<std::string>{},
                                           appliedTerms.empty() ? std::nullopt
                                                                : std::optional<std::vector<std::string>>(appliedTerms));
    }

    const bool confirm = received >= config_.minContextForConfirmation &&
                         static_cast<double>(finalResult.confidence) >= config_.confirmationThreshold;
    updateTranscriptionState(finalResult, confirm);
    lastWindowRenderedLastWord_ = renderedLastWord(result.text, finalResult.text, applied);

    SlidingWindowTranscriptionUpdate update;
    update.text = finalResult.text;
    update.isConfirmed = confirm;
    update.confidence = finalResult.confidence;
    update.timestamp = std::chrono::system_clock::now();
    update.tokenIds = chunk.tokens;
    update.tokenTimings = timings;
    update.ctcDetectedTerms = finalResult.ctcDetectedTerms;
    update.ctcAppliedTerms = finalResult.ctcAppliedTerms;
    updates_->yield(std::move(update));
}

void SlidingWindowAsrManager::updateTranscriptionState(const ASRResult& result, bool shouldConfirm) {
    const double received = receivedSeconds();
    const std::string confidence = describeFloating(static_cast<double>(result.confidence));
    if (shouldConfirm) {
        if (!volatileTranscript_.empty()) confirmedTranscript_ = appendingVolatile(confirmedTranscript_, volatileTranscript_);
        volatileTranscript_ = result.text;
        logger_.debug("CONFIRMED (" + confidence + ", " + swFixed(received, 1) +
                      "s context): promoted to confirmed; new volatile '" + result.text + "'");
    } else {
        volatileTranscript_ = appendingVolatile(volatileTranscript_, result.text);
        const std::string reason = received >= config_.minContextForConfirmation
                                       ? std::string("low confidence")
                                       : "insufficient context (" + swFixed(received, 1) + "s)";
        logger_.debug("VOLATILE (" + confidence + "): " + reason + " - updated volatile '" + result.text + "'");
    }
}

void SlidingWindowAsrManager::attemptErrorRecovery(const SlidingWindowAsrError& error) {
    logger_.warning("Attempting error recovery for: " + error.textForm());
    if (error.kind() == SlidingWindowAsrError::Kind::audioBufferProcessingFailed) {
        logger_.info("Recovering from audio buffer error");
    } else if (error.kind() == SlidingWindowAsrError::Kind::modelProcessingFailed) {
        logger_.info("Recovering from model processing error - resetting decoder state");
        resetDecoderForRecovery();
    }
}

void SlidingWindowAsrManager::resetDecoderForRecovery() {
    if (!asrManager_) return;
    decoderState_.emplace(TdtDecoderState::make(asrManager_->decoderLayerCount()));
    logger_.info("Successfully reset decoder state during error recovery");
}

}  // namespace teglo
