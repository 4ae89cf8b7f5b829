#pragma once
// Whole clips through the Parakeet Unified model: windows of about 15 s overlapping by 2 s, each
// encoded in one call and decoded from the start state, the windows' tokens merged at their
// seams by the batch recogniser's merge, then text and optionally a rescoring against a custom
// vocabulary. Behind the streaming interface it only buffers audio and transcribes it at finish.
//
// Operations run one at a time in call order; the callback runs inside finish and must not call
// back into the recogniser.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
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

/// Where the windows of a clip start: windows of whole encoder frames just under 15 s, 2 s of
/// overlap (at most half a window). Construction throws std::invalid_argument when the
/// configuration's rate or frame size is not positive.
struct UnifiedBatchLayout {
    UnifiedConfig config;

    explicit UnifiedBatchLayout(UnifiedConfig config);
    int64_t windowSamples() const;
    int64_t overlapSamples() const;
    int64_t strideSamples() const { return windowSamples() - overlapSamples(); }
    std::vector<int64_t> chunkStarts(int64_t totalSamples) const;
};

class UnifiedAsrManager final : public StreamingAsrManager {
public:
    struct TranscriptionWithTimings {
        std::string text;
        std::vector<TokenTiming> tokenTimings;
        bool operator==(const TranscriptionWithTimings&) const = default;
    };

    /// Without a configuration: CPU and Neural Engine, low-precision accumulation allowed.
    explicit UnifiedAsrManager(std::optional<MLModelConfiguration> configuration = std::nullopt, UnifiedConfig config = {},
                               UnifiedEncoderPrecision encoderPrecision = UnifiedEncoderPrecision::int8);

    const UnifiedConfig& config() const { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const { return encoderPrecision_; }
    const UnifiedBatchLayout& layout() const { return layout_; }
    MLModelConfiguration mlConfiguration() const;

    /// "Parakeet Unified 0.6B (offline 15s batch)".
    std::string displayName() const override;
    void loadModels() override;
    void loadModels(const std::optional<std::filesystem::path>& modelsRoot, const std::optional<MLModelConfiguration>& configuration,
                    const DownloadProgressHandler& progressHandler = {}, const ModelHub::CallOptions& options = {});
    void loadModels(const std::filesystem::path& folder);
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     std::optional<VocabularyRescorer::Config> config = std::nullopt);

    std::string transcribe(std::span<const float> samples);
    std::string transcribe(const PCMBuffer& buffer);
    TranscriptionWithTimings transcribeWithTimings(std::span<const float> samples);

    void appendAudio(const PCMBuffer& buffer) override;
    /// Nothing: the buffered audio is transcribed at finish.
    void processBufferedAudio() override {}
    std::string finish() override;
    void reset() override;
    void cleanup() noexcept override;
    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;
    /// The transcript of the last finish.
    std::string getPartialTranscript() override;

    static std::vector<TokenTiming> tokenTimings(const std::vector<WindowToken>& tokens, double secondsPerFrame,
                                                 const std::unordered_map<int64_t, std::string>& vocabulary,
                                                 std::optional<double> clipDuration);

    /// The windows' costs since loading.
    StreamingDecodeStats decodeStats() const;
    size_t bufferedSampleCount() const;

private:
    void loadFromFolder(const std::filesystem::path& folder);
    std::vector<WindowToken> transcribeWindow(std::span<const float> samples, int64_t chunkStart, int64_t chunkEnd);
    std::vector<WindowToken> decodedTokens(std::span<const float> samples);
    std::string textOf(const std::vector<WindowToken>& tokens) const;
    std::string transcribeLocked(std::span<const float> samples);
    std::string rescoreIfConfigured(const std::string& text, const std::vector<WindowToken>& merged, std::span<const float> samples);

    AppLogger logger_{"UnifiedOffline"};
    std::shared_ptr<MLModel> encoder_, decoder_, jointDecision_;
    std::optional<UnifiedRnntDecoder> rnntDecoder_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::optional<UnifiedMelExtractor> melExtractor_;
    AudioConverter audioConverter_;
    UnifiedConfig config_;
    UnifiedEncoderPrecision encoderPrecision_;
    UnifiedBatchLayout layout_;
    std::vector<float> bufferedSamples_;
    std::string lastTranscript_;
    StreamingTranscriptCallback partialCallback_;
    std::optional<VocabularyBoostingSession> vocabularyBoosting_;
    MLModelConfiguration mlConfiguration_;
    StreamingDecodeStats stats_;
    mutable daxel::FifoMutex mutex_;
};

}  // namespace teglo
