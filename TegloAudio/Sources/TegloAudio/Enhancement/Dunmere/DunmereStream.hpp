#pragma once
// The Dunmere echo-cancelling enhancer over audio that arrives in pieces of any length: the
// microphone and reference samples are buffered into model blocks, the model's recurrent state
// tensors ("in_S" -> "out_S") are carried from call to call, its 256-sample output delay is
// compensated, and a flush pads and drains the tail so a clip's output is exactly as long as its
// input. Dunmere's configuration, errors and the manager that loads a model live here too.
//
// `enhance`, `flush` and `reset` hold the stream's one operation turn: the others wait in
// arrival order; a waiter whose stop token is triggered leaves the queue with CancellationError.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/VAD/DunmereTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

namespace DunmereChunks {
/// 256 and 4096.
int64_t samplesPerCall(DunmereChunk chunk);
/// 1 and 16.
int64_t framesPerCall(DunmereChunk chunk);
}  // namespace DunmereChunks

struct DunmereConfig {
    DunmereVariant variant;
    DunmereChunk chunk;
    MLComputeUnits computeUnits;

    /// v1.3, 256 ms blocks, CPU only.
    static DunmereConfig default_() { return {DunmereVariant::v13, DunmereChunk::batch256ms, MLComputeUnits::cpuOnly}; }
    bool operator==(const DunmereConfig&) const = default;
};

class DunmereError : public std::exception {
public:
    enum class Kind { modelLoadingFailed, lengthMismatch, modelProcessingFailed, notInitialized };

    static DunmereError modelLoadingFailed(std::string message);
    static DunmereError lengthMismatch(int64_t mic, int64_t reference);
    static DunmereError modelProcessingFailed(std::string message);
    static DunmereError notInitialized();

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    const std::string& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    DunmereError(Kind kind, std::string message, std::string description);
    Kind kind_;
    std::string message_;
    std::string description_;
};

class DunmereStream {
public:
    /// Checks the model's contract ("mic"/"ref" of `samplesPerCall` elements, in_*/out_* state
    /// pairs); DunmereError (modelLoadingFailed) when it is not kept.
    DunmereStream(std::shared_ptr<MLModel> model, int64_t samplesPerCall);

    int64_t samplesPerCall() const { return samplesPerCall_; }
    int64_t stateCount() const { return static_cast<int64_t>(stateNames_.size()); }
    /// Callers waiting for the operation turn, for callers that watch the queue.
    size_t waitingCallers() const { return turn_.waiterCount(); }

    /// Appends equally long microphone and reference samples; the enhanced samples that became
    /// available. A failed call clears the clip.
    std::vector<float> enhance(std::span<const float> mic, std::span<const float> reference, std::stop_token stop = {});
    /// The rest of the clip's output; the clip is cleared.
    std::vector<float> flush(std::stop_token stop = {});
    /// Discards the clip.
    void reset(std::stop_token stop = {});

private:
    void clearClip();
    std::map<std::string, std::shared_ptr<MLMultiArray>> zeroStates() const;
    std::vector<float> enhanceExclusive(std::span<const float> mic, std::span<const float> reference, const std::stop_token& stop);
    std::vector<float> flushExclusive(const std::stop_token& stop);
    std::vector<float> emit(std::vector<float> output);
    std::vector<float> runCall(const float* mic, const float* reference, const std::stop_token& stop);

    std::shared_ptr<MLModel> model_;
    int64_t samplesPerCall_;
    std::shared_ptr<MLMultiArray> micInput_;
    std::shared_ptr<MLMultiArray> refInput_;
    std::vector<std::string> stateNames_;
    std::map<std::string, std::vector<int64_t>> stateShapes_;
    std::map<std::string, std::shared_ptr<MLMultiArray>> states_;
    std::vector<float> pendingMic_;
    std::vector<float> pendingRef_;
    int64_t leadingSamplesToDrop_ = 256;
    int64_t samplesIn_ = 0;
    int64_t samplesOut_ = 0;
    daxel::FifoMutex turn_;
};

class DunmereManager {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int64_t hopSize = 256;
    static constexpr int64_t outputDelaySamples = 256;

    /// Downloads what is missing into "<models>/dunmere" and loads the configured model, with
    /// the hub's one recovery; hub errors pass through.
    explicit DunmereManager(DunmereConfig config = DunmereConfig::default_(), const DownloadProgressHandler& progressHandler = {},
                            const ModelHub::CallOptions& options = {});
    /// Loads `modelDirectory`/<model file> without downloading.
    DunmereManager(DunmereConfig config, const std::filesystem::path& modelDirectory);
    DunmereManager(DunmereConfig config, std::shared_ptr<MLModel> model);

    bool isAvailable() const { return model_ != nullptr; }
    const DunmereConfig& config() const { return config_; }

    /// Enhanced samples, as many as `mic` holds, from a fresh stream.
    std::vector<float> process(std::span<const float> mic, std::span<const float> reference, std::stop_token stop = {});
    /// The same against a silent reference.
    std::vector<float> process(std::span<const float> mic, std::stop_token stop = {});
    /// Audio files converted to 16 kHz mono; a missing reference is silence, a longer one is cut.
    std::vector<float> process(const std::filesystem::path& micURL, const std::optional<std::filesystem::path>& referenceURL,
                               std::stop_token stop = {});
    std::unique_ptr<DunmereStream> makeStream() const;

private:
    AppLogger logger_{"DunmereManager"};
    DunmereConfig config_;
    AudioConverter audioConverter_;
    std::shared_ptr<MLModel> model_;
};

}  // namespace teglo
