#pragma once
// Voice cloning: a voice prompt made from a recording through the Mimi encoder, placed in the
// pack's speaker space by an optional projection.

#include <vector>

namespace teglo::PocketTtsVoiceCloner {

/// The two matrices that carry the shared encoder's output into a pack's speaker space: each
/// 32 768 floats (the encoder's pseudo-inverse and the pack's target projection).
struct SpeakerProjection {
    std::vector<float> encoderRecoverPinv;
    std::vector<float> targetProj;
    bool operator==(const SpeakerProjection&) const = default;
};

}  // namespace teglo::PocketTtsVoiceCloner
