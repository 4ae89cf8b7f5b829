#pragma once
// Live recognition with the Parakeet EOU 120M cache-aware streaming model, and the signal that
// the speaker has finished an utterance. Audio is cut into fixed chunks (160, 320 or 1280 ms
// models); each chunk's log-mel features go once through the streaming encoder with the caches
// of the chunk before, and its frames are decoded greedily by the RNN-T decoder, whose model
// also emits an end-of-utterance token. An end of utterance is confirmed once the token has
// been seen and no word has followed for the debounce time.
//
// Operations run one at a time in call order; the callbacks run inside them and must not call
// back into the recogniser.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/RnntDecoder.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingDecodeStats.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Tokenizer.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

/// The three chunk settings of the end-of-utterance model.
enum class StreamingChunkSize { ms160, ms320, ms1280 };

namespace StreamingChunkSizes {
/// 2560, 10080, 20480: samples given to the encoder per chunk.
int64_t chunkSamples(StreamingChunkSize size);
/// 17, 64, 129: mel frames of one chunk.
int64_t melFrames(StreamingChunkSize size);
/// 160, 630, 1280.
int64_t durationMs(StreamingChunkSize size);
/// "160ms", "320ms", "1280ms".
std::string modelSubdirectory(StreamingChunkSize size);
/// 2, 4, 16: encoder frames decoded per chunk.
int64_t validOutputLen(StreamingChunkSize size);
/// 16, 9, 16: frames of the pre-encode cache.
int64_t preCacheSize(StreamingChunkSize size);
/// 1280, 5120, 20480: samples the stream advances per chunk.
int64_t shiftSamples(StreamingChunkSize size);
/// The model repository of the setting.
Repo repo(StreamingChunkSize size);
}  // namespace StreamingChunkSizes

class StreamingEouAsrManager final : public StreamingAsrManager,
                                     public StreamingAsrTokenTimestampProvider,
                                     public StreamingAsrRawTokenProvider,
                                     public StreamingAsrEouProvider {
public:
    static constexpr const char* fusedModelFile = "decoder_joint_decision_fused.mlmodelc";

    explicit StreamingEouAsrManager(MLModelConfiguration configuration = {}, StreamingChunkSize chunkSize = StreamingChunkSize::ms160,
                                    int64_t eouDebounceMs = 1280, bool debugFeatures = false);

    void setEouCallback(StreamingTranscriptCallback callback);
    void setPartialCallback(StreamingTranscriptCallback callback);
    std::vector<int64_t> getTokenTimestampsMs() override;
    std::vector<std::string> getRawTokenStrings() override;
    std::vector<int64_t> getEouTimestampsMs() override;

    /// Loads the models and tokenizer from a model folder.
    void loadModels(const std::filesystem::path& folder);
    /// Downloads what is missing below `baseFolder` (default: the models directory's
    /// "parakeet-eou-streaming") and loads, with the hub's one recovery.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder, const std::optional<MLModelConfiguration>& configuration,
                    const DownloadProgressHandler& progressHandler = {}, const ModelHub::CallOptions& options = {});

    void appendAudio(const PCMBuffer& buffer) override;
    /// The buffer appended, then every complete chunk processed; always "".
    std::string process(const PCMBuffer& buffer);
    std::string finish() override;
    void reset() override;
    void cleanup() noexcept override;
    /// Appends that much silence without processing it. Throws std::invalid_argument for a
    /// negative, non-finite or unrepresentable duration (nothing is appended then).
    void injectSilence(double seconds);
    /// Writes {"mel_features": [...], "count": n} to `file`.
    void saveDebugFeatures(const std::filesystem::path& file);

    std::string displayName() const override;
    void loadModels() override;
    void processBufferedAudio() override;
    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;
    std::string getPartialTranscript() override;

    StreamingChunkSize chunkSize() const { return chunkSize_; }
    bool eouDetected();
    int64_t eouDebounceMs();
    void setEouDebounceMs(int64_t milliseconds);
    MLModelConfiguration configuration();
    bool debugFeatures() const { return debugFeatures_; }
    /// Pending samples, for callers that watch the intake.
    size_t pendingSampleCount();
    /// Model calls of the decoder since loading (0 before).
    int64_t decoderModelCalls();
    /// The encoder's and the decoder's calls and times since the last load or reset.
    StreamingDecodeStats decodeStats();

private:
    void loadFromFolder(const std::filesystem::path& folder);
    void initializeStreamingState();
    void runChunkLoop();
    void processChunk(const std::vector<float>& chunk);
    void detectEndOfUtterance(bool chunkHadTokens, bool decoderSawEou);
    void resetLocked() noexcept;

    AppLogger logger_{"StreamingEOU"};
    int64_t processedChunks_ = 0;
    std::shared_ptr<MLModel> streamingEncoder_;
    std::shared_ptr<MLModel> decoder_;
    std::shared_ptr<MLModel> joint_;
    std::unique_ptr<RnntDecoder> rnntDecoder_;
    AudioConverter audioConverter_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    AudioMelSpectrogram melProcessor_;
    StreamingChunkSize chunkSize_;
    std::vector<float> audioBuffer_;
    std::vector<int64_t> accumulatedTokenIds_;
    std::vector<int64_t> accumulatedTokenTimestampsMs_;
    std::vector<std::string> accumulatedRawTokenStrings_;
    std::vector<int64_t> accumulatedEouTimestampsMs_;
    bool eouDetected_ = false;
    StreamingTranscriptCallback eouCallback_;
    StreamingTranscriptCallback partialCallback_;
    int64_t eouDebounceMs_;
    std::optional<int64_t> eouFirstDetectedAt_;
    int64_t totalSamplesProcessed_ = 0;
    MLModelConfiguration configuration_;
    bool debugFeatures_;
    std::vector<float> debugFeatureBuffer_;
    std::shared_ptr<MLMultiArray> preCache_;
    std::shared_ptr<MLMultiArray> cacheLastChannel_;
    std::shared_ptr<MLMultiArray> cacheLastTime_;
    std::shared_ptr<MLMultiArray> cacheLastChannelLen_;
    StreamingDecodeStats stats_;
    StreamingDecodeStats decoderStatsAtStart_;
    mutable daxel::FifoMutex mutex_;
};

}  // namespace teglo
