#pragma once
// The prediction network's carried state between windows, the decoded result of one window,
// the duration classes, and the configuration holder of 1024-token models.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

/// Copies by assignment share the two recurrent arrays; `TdtDecoderState(from)` is a deep copy.
struct TdtDecoderState {
    static constexpr int64_t predictorWidth = 640;

    std::shared_ptr<MLMultiArray> hiddenState;
    std::shared_ptr<MLMultiArray> cellState;
    std::optional<int64_t> lastToken;
    std::shared_ptr<MLMultiArray> predictorOutput;
    std::optional<int64_t> timeJump;

    /// Fresh zeroed arrays of shape [decoderLayers, 1, 640]; array errors pass on.
    explicit TdtDecoderState(int decoderLayers);
    /// Never fails: a state that cannot be made ends the program.
    static TdtDecoderState make(int decoderLayers);
    /// A deep copy of the arrays, the last token and the time jump; no cached output.
    static TdtDecoderState copyOf(const TdtDecoderState& other);

    /// Adopts "h_out" and "c_out" of a prediction-network output where present.
    void update(const MLFeatureProvider& output);

private:
    TdtDecoderState() = default;
};

struct TdtHypothesis {
    float score = 0;
    std::vector<int64_t> ySequence;
    std::optional<TdtDecoderState> decState;
    std::vector<int64_t> timestamps;
    std::vector<int64_t> tokenDurations;
    std::vector<float> tokenConfidences;
    std::vector<int64_t> suppressedTokens;
    std::vector<int64_t> suppressedTimestamps;
    std::optional<int64_t> lastToken;
};

namespace TdtDurationMapping {
/// The frame advance of a duration class; ASRError.processingFailed outside the bins.
int64_t mapDurationBin(int64_t index, const std::vector<int64_t>& durationBins);
}  // namespace TdtDurationMapping

/// The configuration of 1024-token models: a blank id of 1024.
struct TdtDecoderV2 {
    ASRConfig config;
    explicit TdtDecoderV2(const ASRConfig& config);
};

}  // namespace teglo
