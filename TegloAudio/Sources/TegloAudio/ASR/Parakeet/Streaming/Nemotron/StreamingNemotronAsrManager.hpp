#pragma once
// Live English recognition with the Nemotron 0.6B cache-aware streaming model. Audio is kept as
// 16 kHz mono samples and cut into back-to-back chunks of the model folder's size (2240, 1120
// or 560 ms); each chunk's mel frames, with the last frames of the chunk before in front, go
// once through the encoder with its caches, and every encoder frame is decoded greedily by the
// prediction and joint networks (or one fused network). Token ids and timings accumulate until
// a finish hands them over; the stream itself goes on until a reset.
//
// Operations run one at a time in call order; the partial callback runs inside them and must
// not call back into the recogniser.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronStreamingConfig.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingDecodeStats.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Tokenizer.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class StreamingNemotronAsrManager final : public StreamingAsrManager {
public:
    static constexpr double frameSeconds = 0.08;
    static constexpr int maxSymbolsPerFrame = 10;

    /// Without a configuration: CPU and Neural Engine, low-precision accumulation allowed.
    explicit StreamingNemotronAsrManager(std::optional<MLModelConfiguration> configuration = std::nullopt,
                                         std::optional<NemotronChunkSize> requestedChunkSize = std::nullopt);

    void setPartialCallback(StreamingTranscriptCallback callback);
    /// Loads a model folder already on disk ("metadata.json" optional).
    void loadModels(const std::filesystem::path& folder);
    /// Downloads the chunk size's folder below `modelsRoot` (default: the toolkit's models
    /// directory) when needed and loads it, with the hub's one recovery.
    void loadModels(const std::optional<std::filesystem::path>& modelsRoot, const std::optional<MLModelConfiguration>& configuration,
                    const DownloadProgressHandler& progressHandler = {}, const ModelHub::CallOptions& options = {});
    void reset() override;
    void cleanup() noexcept override;
    void appendAudio(const PCMBuffer& buffer) override;
    /// The buffer appended and every complete chunk decoded; always "" (text arrives through
    /// the callback).
    std::string process(const PCMBuffer& buffer);
    std::string finish() override;
    std::pair<std::string, std::vector<TokenTiming>> finishWithTokenTimings();
    std::string getPartialTranscript() override;
    std::vector<TokenTiming> getTokenTimings();

    /// "Nemotron 0.6B (" + the loaded configuration's chunk ms + "ms)".
    std::string displayName() const override;
    void loadModels() override;
    void processBufferedAudio() override;
    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;

    NemotronStreamingConfig config() const;
    MLModelConfiguration mlConfiguration() const;
    int64_t processedChunks() const;
    size_t pendingSampleCount() const;
    /// Model calls of the decoding loop since loading (a fused step is one, a two-model step two).
    int64_t decoderModelCalls() const;
    /// The models' calls and times since the last load or reset (the probe not counted).
    StreamingDecodeStats decodeStats() const;

private:
    void loadFromFolder(const std::filesystem::path& folder);
    void resetStates();
    void resetLocked() noexcept;
    std::string finishLocked();
    void requireModels() const;
    void runChunkLoop();
    // The chunk pipeline.
    void processChunk(const std::vector<float>& samples);
    bool encoderProducesNonZeroOutput();
    std::shared_ptr<MLMultiArray> prependMelCache(const MLMultiArray& mel) const;
    std::shared_ptr<MLMultiArray> extractMelCache(const MLMultiArray& mel) const;
    static std::shared_ptr<MLMultiArray> extractEncoderStep(const MLMultiArray& encoded, int64_t timeIndex);
    static std::shared_ptr<MLMultiArray> sliceDecoderOutput(const MLMultiArray& decoderOut);

    AppLogger logger_{"NemotronStreaming"};
    std::optional<NemotronMelExtractor> melExtractor_;
    std::shared_ptr<MLModel> encoder_;
    std::shared_ptr<MLModel> decoder_;
    std::shared_ptr<MLModel> joint_;
    std::shared_ptr<MLModel> decoderJoint_;
    AudioConverter audioConverter_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    NemotronStreamingConfig config_;
    std::vector<float> audioBuffer_;
    std::vector<int64_t> accumulatedTokenIds_;
    std::vector<TokenTiming> accumulatedTokenTimings_;
    int64_t absoluteFrameBase_ = 0;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    std::shared_ptr<MLMultiArray> cacheChannel_;
    std::shared_ptr<MLMultiArray> cacheTime_;
    std::shared_ptr<MLMultiArray> cacheLen_;
    std::shared_ptr<MLMultiArray> melCache_;
    std::shared_ptr<MLMultiArray> hState_;
    std::shared_ptr<MLMultiArray> cState_;
    int32_t lastToken_ = 1024;
    StreamingTranscriptCallback partialCallback_;
    std::optional<NemotronChunkSize> requestedChunkSize_;
    int64_t processedChunks_ = 0;
    MLModelConfiguration mlConfiguration_;
    int64_t decoderModelCalls_ = 0;
    StreamingDecodeStats stats_;
    mutable daxel::FifoMutex mutex_;
};

}  // namespace teglo
