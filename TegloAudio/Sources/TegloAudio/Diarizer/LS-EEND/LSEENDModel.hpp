#pragma once
// The LS-EEND streaming diarization model: the configuration it carries in its metadata, the
// six recurrent state arrays it reads and rewrites in place, the input object that holds one
// stream's arrays, and the loaded model with its guarded prediction.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/ANEMemoryUtils.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class LSEENDError : public std::exception {
public:
    enum class Kind { initializationFailed, inferenceFailed, invalidInputSize, notInitialized };

    LSEENDError(Kind kind, std::string message = {});
    static LSEENDError initializationFailed(std::string message) { return {Kind::initializationFailed, std::move(message)}; }
    static LSEENDError inferenceFailed(std::string message) { return {Kind::inferenceFailed, std::move(message)}; }
    static LSEENDError invalidInputSize(std::string message) { return {Kind::invalidInputSize, std::move(message)}; }
    static LSEENDError notInitialized() { return LSEENDError(Kind::notInitialized); }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Kind kind_;
    std::string message_;
    std::string description_;
};

struct LSEENDMetadata {
    int64_t chunkSize = 0;
    float frameDurationSeconds = 0;
    int64_t maxSpeakers = 0;
    int64_t sampleRate = 0;
    int64_t maxNspks = 0;
    int64_t hopLength = 0;
    int64_t winLength = 0;
    int64_t nMels = 0;
    int64_t contextSize = 0;
    int64_t subsampling = 0;
    int64_t convDelay = 0;
    int64_t nUnits = 0;
    int64_t nHeads = 0;
    int64_t encNLayers = 0;
    int64_t decNLayers = 0;
    int64_t convKernelSize = 0;
    bool operator==(const LSEENDMetadata&) const = default;

    /// Mel frames of one model input.
    int64_t melFrames() const noexcept { return (chunkSize - 1) * subsampling + 2 * contextSize + 1; }
    /// The smallest power of two at least `winLength` (0 for a window of 0 or less).
    int64_t nFFT() const noexcept;
    /// `nUnits` / `nHeads`; 0 when there are no heads.
    int64_t headDim() const noexcept { return nHeads == 0 ? 0 : nUnits / nHeads; }

    /// Decodes the model's "config" text; snake-case keys and field names both match. A missing
    /// key or a value of another type throws daxel::CodingError; numbers that cannot describe a
    /// model (no heads, a head narrower than one unit, sizes of zero or below) throw
    /// LSEENDError (initializationFailed).
    static LSEENDMetadata decode(std::string_view json);
    /// Throws LSEENDError (initializationFailed) naming the first field that cannot describe a model.
    void validate() const;
};

DAXEL_RECORD(LSEENDMetadata, chunkSize, frameDurationSeconds, maxSpeakers, sampleRate, maxNspks, hopLength, winLength,
             nMels, contextSize, subsampling, convDelay, nUnits, nHeads, encNLayers, decNLayers, convKernelSize)

/// Six float32 arrays on aligned memory. Copying the value shares the arrays; `copy()` does not.
struct LSEENDState {
    MLArray encRetKv;
    MLArray encRetScale;
    MLArray encConvCache;
    MLArray cnnWindow;
    MLArray decRetKv;
    MLArray decRetScale;

    LSEENDState(MLArray encRetKv, MLArray encRetScale, MLArray encConvCache, MLArray cnnWindow, MLArray decRetKv,
                MLArray decRetScale);
    /// Six new zeroed arrays shaped by the metadata. Throws LSEENDError (initializationFailed)
    /// for metadata that cannot describe a model, and the array errors.
    explicit LSEENDState(const LSEENDMetadata& metadata);

    /// The arrays in declaration order, with their model input names.
    std::vector<std::pair<std::string_view, MLArray>> named() const;
    void reset();
    /// New arrays of the same shapes and types holding the same values.
    LSEENDState copy() const;
    /// Writes these values into `target`'s own arrays.
    void copy(LSEENDState& target) const;
};

/// One stream's inputs, output and state, handed to every prediction. It has no lock: one
/// thread at a time.
class LSEENDInput : public MLFeatureProvider {
public:
    explicit LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state = std::nullopt);

    const LSEENDState& state() const noexcept { return state_; }
    /// Uses `state`'s arrays from now on, as inputs and as output bindings.
    void setState(LSEENDState state);
    /// Re-binds the outputs after the state's arrays were replaced in place.
    void refreshOutputBackings();

    MLArray melFeatures;
    MLArray decoderMask;
    MLArray outputProbs;
    MLPredictionOptions predictionOptions;
    int64_t warmupFrames = 0;

    std::set<std::string> featureNames() const override;
    std::optional<MLFeatureValue> featureValue(std::string_view name) const override;

    /// Copies the mask, then the mel frames. A buffer whose length differs from its array's
    /// element count throws LSEENDError (invalidInputSize) and is not copied. Without
    /// `warmupFrames` it is the number of zeros in the mask.
    void loadInputs(std::span<const float> melFeatures, std::span<const float> decoderMask,
                    std::optional<int64_t> warmupFrames = std::nullopt);
    void resetState() { state_.reset(); }

private:
    LSEENDState state_;
};

class LSEENDModel {
public:
    /// Loads the compiled model folder; its "config" metadata gives the configuration.
    LSEENDModel(const std::filesystem::path& modelURL, MLComputeUnits computeUnits = MLComputeUnits::all);

    /// The variant's model for the step from the cache under `cacheDirectory` (the default
    /// models folder when absent), downloaded first when it is not there.
    static std::unique_ptr<LSEENDModel> loadFromHuggingFace(
        ModelNames::LSEEND::Variant variant = ModelNames::LSEEND::defaultVariant,
        ModelNames::LSEEND::StepSize stepSize = ModelNames::LSEEND::defaultStep,
        std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
        MLComputeUnits computeUnits = MLComputeUnits::all, const DownloadProgressHandler& progressHandler = {});

    const LSEENDMetadata& metadata() const noexcept { return metadata_; }
    const MLModel& model() const noexcept { return *model_; }

    /// Runs one chunk (the input's state advances in place) and gives its rows after the
    /// warm-up, `maxSpeakers` values each, row-major. Throws the runtime's errors and
    /// LSEENDError (inferenceFailed) for an output whose innermost stride is not 1.
    std::vector<float> predict(LSEENDInput& input) const;

private:
    LSEENDMetadata metadata_;
    std::shared_ptr<MLModel> model_;
    mutable std::mutex lock_;
};

}  // namespace teglo
