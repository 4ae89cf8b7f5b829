#pragma once
// The voice-activity detector: how likely each 256 ms block (4096 samples at 16 kHz) holds
// speech, from one recurrent model whose hidden and cell state and a 64-sample audio context
// the caller carries from block to block. On top of it: streaming speech-start/end events and
// whole-recording speech segmentation.
//
// Operations run one at a time in call order; the state is a value passed in and out, so one
// detector serves several streams.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/VAD/VadTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class VadManager {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int64_t chunkSize = 4096;

    /// Loads the model below `modelDirectory`'s "Models" folder (default: the toolkit's
    /// application-support folder), downloading it when missing, with the hub's one recovery.
    /// Hub errors pass through; a result without the model throws VadError (modelLoadingFailed).
    explicit VadManager(VadConfig config = VadConfig::default_(), const std::optional<std::filesystem::path>& modelDirectory = std::nullopt,
                        const DownloadProgressHandler& progressHandler = {}, const ModelHub::CallOptions& options = {});
    /// Uses a model the caller has loaded.
    VadManager(VadConfig config, std::shared_ptr<MLModel> vadModel);

    bool isAvailable() const { return vadModel_ != nullptr; }
    const VadConfig& config() const { return config_; }
    const VadConfig& currentConfig() const { return config_; }

    /// One block (brought to 4096 samples) with the state of the block before (none: initial).
    VadResult processChunk(std::span<const float> chunk, const std::optional<VadState>& inputState = std::nullopt);
    /// One result per 4096-sample block, the state handed from each block to the next.
    std::vector<VadResult> processAudioSamples(std::span<const float> samples);
    std::vector<VadResult> process(std::span<const float> samples);
    /// An audio file converted to 16 kHz mono first; conversion errors pass through.
    std::vector<VadResult> process(const std::filesystem::path& file);
    std::vector<VadResult> process(const PCMBuffer& buffer);

    VadStreamState makeStreamState() const { return VadStreamState::initial(); }
    /// One block of a stream: the next state and at most one speech-start or speech-end event.
    /// With `returnSeconds` the event carries its time rounded to `timeResolution` decimals.
    VadStreamResult processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                          const VadSegmentationConfig& config = VadSegmentationConfig::default_(),
                                          bool returnSeconds = false, int timeResolution = 1);

    std::vector<VadSegment> segmentSpeech(std::span<const float> samples,
                                          const VadSegmentationConfig& config = VadSegmentationConfig::default_());
    /// Segments from results already computed, one per 4096-sample block; never fails.
    std::vector<VadSegment> segmentSpeech(const std::vector<VadResult>& results, int64_t totalSamples,
                                          const VadSegmentationConfig& config = VadSegmentationConfig::default_()) const;
    /// The samples of each segment.
    std::vector<std::vector<float>> segmentSpeechAudio(std::span<const float> samples,
                                                       const VadSegmentationConfig& config = VadSegmentationConfig::default_());

private:
    void loadUnifiedModel(const std::optional<std::filesystem::path>& baseDirectory, const DownloadProgressHandler& progressHandler,
                          const ModelHub::CallOptions& options);
    static std::filesystem::path getDefaultBaseDirectory();
    VadResult processChunkLocked(std::span<const float> chunk, const std::optional<VadState>& inputState);
    std::vector<VadResult> processAudioSamplesLocked(std::span<const float> samples);
    struct ModelStep {
        float probability;
        std::vector<float> hiddenState;
        std::vector<float> cellState;
    };
    ModelStep processUnifiedModel(std::span<const float> block, const VadState& state);

    AppLogger logger_{"VadManager"};
    VadConfig config_;
    AudioConverter audioConverter_;
    ANEMemoryOptimizer memoryOptimizer_;
    std::shared_ptr<MLModel> vadModel_;
    daxel::FifoMutex mutex_;
};

namespace VadOutputs {
/// The multi-array output named exactly like one of `candidates` (in order), else the first
/// whose lower-cased name contains a lower-cased candidate; none when nothing matches.
std::shared_ptr<MLMultiArray> featureValue(const MLFeatureProvider& prediction, const std::vector<std::string>& candidates);
}  // namespace VadOutputs

}  // namespace teglo
