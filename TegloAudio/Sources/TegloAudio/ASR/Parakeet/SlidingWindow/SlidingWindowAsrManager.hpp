#pragma once
// The sliding-window recogniser: a running stream of audio buffers from one source, decoded in
// overlapping windows (left context, chunk, right context) by the batch recogniser, with its
// decoder state carried from window to window. Each window either confirms the text gathered so
// far or extends the tentative tail, can be rescored against a custom vocabulary and is published
// as an update; finish() returns the whole transcript.
//
// The manager's operations run one at a time in arrival order (one FIFO lock); the recognition
// task takes the same lock for every buffer and every window. streamAudio() only pushes into
// the input stream and can be called from an audio capture callback.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/FifoMutex.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/VocabularyBoostingSession.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/AsrManager.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/AudioSampleSource.hpp"

namespace teglo {

struct SlidingWindowAsrConfig {
    double chunkSeconds;
    double hypothesisChunkSeconds;
    double leftContextSeconds;
    double rightContextSeconds;
    double minContextForConfirmation;
    double confirmationThreshold;
    std::optional<TdtConfig> tdtConfig;
    std::optional<Language> language;

    SlidingWindowAsrConfig(double chunkSeconds, double hypothesisChunkSeconds, double leftContextSeconds,
                           double rightContextSeconds, double minContextForConfirmation, double confirmationThreshold,
                           std::optional<TdtConfig> tdtConfig, std::optional<Language> language);
    /// Chunk `chunkDuration`, hypothesis chunk min(chunk × 0.5, 1), 2 s of context either side,
    /// confirmation after 10 s.
    SlidingWindowAsrConfig(double confirmationThreshold, double chunkDuration);

    /// 11 s chunks, 2 s contexts, threshold 0.85.
    static const SlidingWindowAsrConfig& defaultConfig();
    /// The same with a 1 s hypothesis chunk and threshold 0.8.
    static const SlidingWindowAsrConfig& streaming();
    static SlidingWindowAsrConfig custom(double chunkDuration, double confirmationThreshold);

    /// The largest window the models take: 15 s at 16 kHz.
    static constexpr int64_t maximumWindowSamples = 240000;

    /// left, chunk and right context in samples, each truncated, summed (saturating).
    int64_t windowSamples() const;
    /// The batch recogniser's configuration.
    ASRConfig asrConfig() const;

    SlidingWindowAsrConfig applying(const TdtConfig& tdtConfig) const;
    SlidingWindowAsrConfig applyingLanguage(std::optional<Language> language) const;

    /// Throws SlidingWindowAsrError::invalidConfiguration for a window above 15 s, a duration that
    /// is not finite or does not fit a sample count, and a chunk of no samples.
    void validate() const;

    bool operator==(const SlidingWindowAsrConfig&) const = default;
};

struct SlidingWindowTranscriptionUpdate {
    std::string text;
    bool isConfirmed = false;
    float confidence = 0;
    std::chrono::system_clock::time_point timestamp;
    std::vector<int64_t> tokenIds;
    std::vector<TokenTiming> tokenTimings;
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;

    /// The pieces of the token timings, in order.
    std::vector<std::string> tokens() const;
};

class SlidingWindowAsrError : public std::exception {
public:
    enum class Kind {
        streamAlreadyExists,
        audioBufferProcessingFailed,
        audioConversionFailed,
        modelProcessingFailed,
        invalidConfiguration,
        modelsNotLoaded,
        bufferOverflow,
    };

    static SlidingWindowAsrError streamAlreadyExists(AudioSource source);
    static SlidingWindowAsrError audioBufferProcessingFailed(std::exception_ptr error);
    static SlidingWindowAsrError audioConversionFailed(std::exception_ptr error);
    static SlidingWindowAsrError modelProcessingFailed(std::exception_ptr error);
    static SlidingWindowAsrError invalidConfiguration(std::string message);
    static SlidingWindowAsrError modelsNotLoaded();
    static SlidingWindowAsrError bufferOverflow();

    Kind kind() const { return kind_; }
    std::optional<AudioSource> source() const { return source_; }
    std::exception_ptr underlyingError() const { return underlying_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return description_.c_str(); }
    const std::string& localizedDescription() const { return description_; }
    /// "modelProcessingFailed(...)", the default text form logs use.
    std::string textForm() const;

private:
    SlidingWindowAsrError(Kind kind, std::string description) : kind_(kind), description_(std::move(description)) {}
    Kind kind_;
    std::string description_;
    std::string message_;
    std::optional<AudioSource> source_;
    std::exception_ptr underlying_;
};

/// "microphone" or "system".
std::string_view audioSourceName(AudioSource source);

class SlidingWindowAsrManager {
public:
    explicit SlidingWindowAsrManager(SlidingWindowAsrConfig config = SlidingWindowAsrConfig::defaultConfig());
    /// Ends the input, stops the recognition task and waits for it.
    ~SlidingWindowAsrManager();
    SlidingWindowAsrManager(const SlidingWindowAsrManager&) = delete;
    SlidingWindowAsrManager& operator=(const SlidingWindowAsrManager&) = delete;

    std::string volatileTranscript();
    std::string confirmedTranscript();
    AudioSource source();
    std::shared_ptr<const VocabularyBoostingSession> vocabularyBoosting();
    void setVocabularyBoosting(std::shared_ptr<const VocabularyBoostingSession> session);
    int64_t processedChunks();
    int64_t failedWindowCount();
    std::optional<SlidingWindowAsrError> lastWindowError();
    const SlidingWindowAsrConfig& config() const { return config_; }

    /// Builds a boosting session and stores it; a failure leaves the earlier one.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     std::optional<VocabularyRescorer::Config> config = std::nullopt);
    /// Downloads (v3, int8) into `to` or the default folder, loads, then as loadModels(models).
    void loadModels(std::optional<std::filesystem::path> to, const DownloadProgressHandler& progressHandler = {});
    /// A new batch recogniser adopting the models.
    void loadModels(const AsrModels& models);

    /// Validates the configuration and starts the recognition task. Throws invalidConfiguration,
    /// ASRError::notInitialized without models, streamAlreadyExists while a task still runs.
    void startStreaming(AudioSource source = AudioSource::microphone);
    /// Queues the buffer and returns at once; dropped after finish() or cancel().
    void streamAudio(const PCMBuffer& buffer);
    /// A new update stream; the stream handed out before receives nothing more.
    daxel::AsyncStream<SlidingWindowTranscriptionUpdate> transcriptionUpdates();
    /// Ends the input, waits for the task to flush, returns the transcript. Throws the last
    /// window error when every window failed.
    std::string finish();
    void reset();
    void cleanup();
    void cancel();

    // Pure helpers of the window step.
    static std::vector<int64_t> applyGlobalFrameOffset(const std::vector<int64_t>& frames, int64_t windowStartSample);
    static std::string appendingVolatile(const std::string& current, const std::string& addition);
    static std::optional<std::string> renderedLastWord(const std::string& rawText, const std::string& renderedText,
                                                       const std::vector<VocabularyRescorer::RescoringResult>& replacements);

private:
    struct UpdateSink;
    struct TaskRun {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };

    void runRecognition(const std::stop_token& stop, const std::shared_ptr<TaskRun>& run);
    void appendSamplesAndProcess(const std::vector<float>& samples, const std::stop_token& stop);
    void flushRemaining(const std::stop_token& stop);
    void trimBuffer();
    void processWindow(const std::vector<float>& samples, int64_t windowStartSample, bool isLastChunk,
                       const std::stop_token& stop);
    void updateTranscriptionState(const ASRResult& result, bool shouldConfirm);
    void attemptErrorRecovery(const SlidingWindowAsrError& error);
    void resetDecoderForRecovery();
    double receivedSeconds() const;
    bool taskRunning() const;

    const AppLogger logger_{"SlidingWindowASR"};
    const AudioConverter audioConverter_{};
    const SlidingWindowAsrConfig config_;
    const int64_t chunkSamples_, leftSamples_, rightSamples_;
    daxel::FifoMutex actor_;

    std::optional<daxel::AsyncStream<PCMBuffer>> inputSequence_;
    daxel::AsyncStream<PCMBuffer>::Continuation inputBuilder_;
    std::shared_ptr<UpdateSink> updates_;
    std::shared_ptr<AsrManager> asrManager_;
    std::shared_ptr<daxel::Task<void>> recognizerTask_;
    std::shared_ptr<TaskRun> taskRun_;
    AudioSource audioSource_ = AudioSource::microphone;
    std::optional<TdtDecoderState> decoderState_;
    int64_t segmentIndex_ = 0;
    int64_t lastProcessedFrame_ = 0;
    std::vector<int64_t> accumulatedTokens_;
    std::vector<int64_t> accumulatedTokenTimestamps_;
    std::optional<std::string> lastWindowRenderedLastWord_;
    std::vector<float> sampleBuffer_;
    int64_t bufferStartIndex_ = 0;
    int64_t nextWindowCenterStart_ = 0;
    std::string volatileTranscript_;
    std::string confirmedTranscript_;
    std::optional<std::chrono::system_clock::time_point> startTime_;
    int64_t processedChunks_ = 0;
    int64_t failedWindowCount_ = 0;
    std::optional<SlidingWindowAsrError> lastWindowError_;
    std::shared_ptr<const VocabularyBoostingSession> vocabularyBoosting_;
};

}  // namespace teglo
