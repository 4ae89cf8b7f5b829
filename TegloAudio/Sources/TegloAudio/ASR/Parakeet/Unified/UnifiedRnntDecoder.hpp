#pragma once
// Greedy transducer decoding of Parakeet Unified encoder frames with the prediction network and
// the single-step joint decision model. The recurrent state and the last token carry over
// between calls, so the windows of one stream or one recording continue one hypothesis; a
// failed call leaves them as they were.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloAudio/ASR/Parakeet/Streaming/StreamingDecodeStats.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedConfig.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class UnifiedRnntDecoder {
public:
    struct Emission {
        int64_t token = 0;
        int64_t frame = 0;  ///< global encoder frame
        float prob = 0;
        bool operator==(const Emission&) const = default;
    };
    /// A half-open range of local encoder frames.
    struct FrameRange {
        int64_t lowerBound = 0;
        int64_t upperBound = 0;
    };

    UnifiedRnntDecoder(std::shared_ptr<MLModel> decoderModel, std::shared_ptr<MLModel> jointDecisionModel, UnifiedConfig config);

    /// Zero state, the blank as the last token.
    void reset();
    /// Decodes frames `frameRange` of `encoded` ([1, H, T] float32). A range that is reversed or
    /// reaches outside the encoder's frames throws ASRError (processingFailed).
    std::vector<Emission> decode(const MLMultiArray& encoded, FrameRange frameRange, int64_t globalFrameOffset);

    /// Model calls are counted and timed here when set.
    void setStats(StreamingDecodeStats* stats) { stats_ = stats; }
    int32_t lastToken() const { return lastToken_; }

    static std::shared_ptr<MLMultiArray> zeroState(const UnifiedConfig& config);
    static std::shared_ptr<MLMultiArray> extractEncoderStep(const MLMultiArray& encoded, int64_t timeIndex);

private:
    struct DecoderStep {
        std::shared_ptr<MLMultiArray> output, h, c;
    };
    DecoderStep runDecoder(int32_t token, const std::shared_ptr<MLMultiArray>& h, const std::shared_ptr<MLMultiArray>& c);
    std::shared_ptr<MLFeatureProvider> predict(const MLModel& model, const MLFeatureProvider& input);

    std::shared_ptr<MLModel> decoderModel_;
    std::shared_ptr<MLModel> jointDecisionModel_;
    UnifiedConfig config_;
    std::shared_ptr<MLMultiArray> hState_;
    std::shared_ptr<MLMultiArray> cState_;
    int32_t lastToken_;
    StreamingDecodeStats* stats_ = nullptr;
};

}  // namespace teglo
