#pragma once
// Live recognition with the Parakeet Unified model. Audio is kept as 16 kHz samples addressed by
// their index in the stream and cut into overlapping encoder windows: up to 70 frames of left
// context, one chunk of frames to decode and a few frames of look-ahead that are decoded by the
// next window (or by the final one at finish). Each window becomes normalised mel input, goes
// once through the encoder, and its chunk frames continue the persistent greedy hypothesis.
// With a custom vocabulary the tokens wait in segments of about 15 s, cut at a word start, and
// each segment is rescored against the vocabulary before it joins the transcript.
//
// Operations run one at a time in call order; the partial callback runs inside them and must
// not call back into the recogniser.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/VocabularyBoostingSession.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingDecodeStats.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Tokenizer.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedConfig.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedRnntDecoder.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

/// Plans the encoder windows of a stream: each new chunk of samples (the first one together
/// with its look-ahead) makes one window ending there, and a final window at the stream's end
/// decodes the look-ahead held back.
struct UnifiedStreamingWindower {
    struct WindowPlan {
        int64_t startSample = 0;
        int64_t endSample = 0;
        int64_t startFrame = 0;
        int64_t rightContextFrames = 0;
        bool operator==(const WindowPlan&) const = default;
    };

    UnifiedConfig config;
    int64_t consumedSamples = 0;
    int64_t decodedFrames = 0;
    bool finalFlushEmitted = false;

    std::optional<WindowPlan> nextWindow(int64_t totalSamples, bool isFinal);
};

class StreamingUnifiedAsrManager final : public StreamingAsrManager {
public:
    /// Without a configuration: CPU and Neural Engine, low-precision accumulation allowed.
    explicit StreamingUnifiedAsrManager(std::optional<MLModelConfiguration> configuration = std::nullopt, UnifiedConfig config = {},
                                        UnifiedEncoderPrecision encoderPrecision = UnifiedEncoderPrecision::int8);

    const UnifiedConfig& config() const { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const { return encoderPrecision_; }
    MLModelConfiguration mlConfiguration() const;
    void setMlConfiguration(const MLModelConfiguration& configuration);

    /// "Parakeet Unified 0.6B (" + latency + "ms)".
    std::string displayName() const override;
    void loadModels() override;
    /// Fetches the folder "parakeet-unified-en-0.6b" below `modelsRoot` (default: the toolkit's
    /// models directory) when files are missing and loads it, with the hub's one recovery.
    void loadModels(const std::optional<std::filesystem::path>& modelsRoot, const std::optional<MLModelConfiguration>& configuration,
                    const DownloadProgressHandler& progressHandler = {}, const ModelHub::CallOptions& options = {});
    /// Loads a model folder that already holds the files.
    void loadModels(const std::filesystem::path& folder);

    /// From now on segments of about 15 s are rescored against `vocabulary`; the text so far
    /// stays as it is. The session's error is passed on and leaves everything as it was.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     std::optional<VocabularyRescorer::Config> config = std::nullopt);

    /// Buffers the converted samples. After a finish the next audio starts a new stream on the
    /// same models, as a reset does.
    void appendAudio(const PCMBuffer& buffer) override;
    void processBufferedAudio() override;
    std::string finish() override;
    void reset() override;
    void cleanup() noexcept override;
    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;
    std::string getPartialTranscript() override;

    /// The token timings not taken yet; the list is emptied.
    std::vector<TokenTiming> consumeTokenTimings();
    /// The same timings joined into words; the list is emptied.
    std::vector<WordTiming> consumeWordTimings();

    /// The windows' costs since the last load or reset.
    StreamingDecodeStats decodeStats() const;
    /// Samples buffered now and the stream index of the first.
    size_t bufferedSampleCount() const;
    int64_t samplesGlobalStart() const;
    size_t vocabularyAudioCount() const;

private:
    void loadFromFolder(const std::filesystem::path& folder);
    void requireLoaded() const;
    void runWindows(bool isFinal);
    void processWindow(const UnifiedStreamingWindower::WindowPlan& plan);
    void trimBuffer();
    void resetLocked();
    std::string currentTranscript() const;
    void appendTiming(std::vector<TokenTiming>& timings, TokenTiming timing) const;
    // Custom vocabulary.
    void maybeRescoreSegment(bool force);
    void dropVocabAudio(int64_t count);

public:
    /// The number of timings that form the next segment to rescore, none while it may grow.
    static std::optional<size_t> vocabSegmentCut(const std::vector<TokenTiming>& timings, bool force);
    /// The timings that start at or after `segmentStartSeconds`, moved to that origin.
    static std::vector<TokenTiming> segmentLocalTimings(const std::vector<TokenTiming>& timings, double segmentStartSeconds);
    /// What a segment adds to the transcript: the rescored text (with exactly one space in front
    /// when the segment began with one), or the segment's own text when nothing was rescored.
    static std::string segmentFinalText(const std::string& segmentText, const std::optional<std::string>& rescored);

private:
    AppLogger logger_{"UnifiedStreaming"};
    std::shared_ptr<MLModel> encoder_, decoder_, jointDecision_;
    std::optional<UnifiedMelExtractor> melExtractor_;
    AudioConverter audioConverter_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    UnifiedConfig config_;
    UnifiedEncoderPrecision encoderPrecision_;
    std::vector<float> samples_;
    int64_t samplesGlobalStart_ = 0;
    UnifiedStreamingWindower windower_;
    std::optional<UnifiedRnntDecoder> rnntDecoder_;
    std::string transcriptCache_;
    std::vector<TokenTiming> pendingTokenTimings_;
    StreamingTranscriptCallback partialCallback_;
    std::optional<VocabularyBoostingSession> vocabularyBoosting_;
    std::string rescoredTranscript_;
    std::vector<TokenTiming> vocabTimings_;
    std::vector<float> vocabAudio_;
    int64_t vocabAudioGlobalStart_ = 0;
    double vocabSegmentSeconds_ = 15;
    double vocabPreRollSeconds_ = 1;
    MLModelConfiguration mlConfiguration_;
    StreamingDecodeStats stats_;
    mutable daxel::FifoMutex mutex_;
};

}  // namespace teglo
