#pragma once
// The flow language model as one two-function model whose key-value caches live in a model
// state: the engine owns the state and the count of positions filled, clears it or restores it
// from a half-precision snapshot, captures such a snapshot, prefills conditioning rows in
// batches of 256, and generates one latent frame per call (the flow decoding happens inside
// the model; the caller draws the noise).
//
// One engine serves one session; its operations run one at a time under its lock, which is held
// across a prediction because the prediction reads and writes the state.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelStore.hpp"
#include "TegloAudio/TTS/Shared/DescribedError.hpp"
#include "TegloPlatform/ModelRuntime/MLState.hpp"

namespace teglo {

struct PocketTtsStateEngineErrorCases {
    struct StateBufferMismatch { std::string name; int64_t expected; int64_t actual; };
    struct UnsupportedStateLayout { std::string name; };
    struct MissingOutput { std::string name; };
    using Case = std::variant<StateBufferMismatch, UnsupportedStateLayout, MissingOutput>;
};

class PocketTtsStateEngine {
public:
    class Error : public PocketTtsStateEngineErrorCases, public DescribedError<PocketTtsStateEngineErrorCases::Case> {
    public:
        using Case = PocketTtsStateEngineErrorCases::Case;
        explicit Error(Case value);
    };

    /// Every cache buffer as raw half-precision bit patterns, and the position to restore.
    struct Fp16Snapshot {
        std::vector<std::vector<uint16_t>> kBuffers;
        std::vector<std::vector<uint16_t>> vBuffers;
        float position = 0;
        bool operator==(const Fp16Snapshot&) const = default;
    };

    /// 512 positions of 1024 values.
    static constexpr int64_t bufferElements = 524288;

    /// A fresh state from the generate function, at position 0.
    PocketTtsStateEngine(PocketTtsStateModels models, int64_t layers);
    PocketTtsStateEngine(const PocketTtsStateEngine&) = delete;
    PocketTtsStateEngine& operator=(const PocketTtsStateEngine&) = delete;

    /// Writes every buffer of the snapshot, then takes its position. The snapshot holds at least
    /// `layers` buffers of each kind.
    void reset(const Fp16Snapshot& snapshot);
    /// Zeros every buffer; position 0.
    void resetToZero();
    Fp16Snapshot captureSnapshot() const;
    /// `tokenCount` rows of 1024 floats from `flatConditioning` (zeros where it ends early), in
    /// batches of up to 256 with "valid_len"; nothing for fewer than one.
    void prefill(const std::vector<float>& flatConditioning, int64_t tokenCount);
    /// One frame from the previous latent (or the start latent) and the noise: the 32 values of
    /// "latent_final" and the end-of-speech logit.
    std::pair<std::vector<float>, float> generateFrame(const std::vector<float>& sequence, const std::vector<float>& noise);
    float position() const;
    int64_t layers() const { return layers_; }

    /// A stored voice cache as a snapshot: the keys, then the values, of each stored position
    /// converted to half precision at the start of the layer's buffers; the first layer's
    /// offset as the position. processingFailed for a wrong layer count, more than 512
    /// positions or a layer of the wrong size.
    static Fp16Snapshot fp16Snapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int64_t layers);

private:
    void writeStateBuffer(const std::vector<uint16_t>& values, const std::string& name);
    std::vector<uint16_t> readStateBuffer(const std::string& name) const;

    const PocketTtsStateModels models_;
    const std::shared_ptr<MLState> mlState_;
    const int64_t layers_;
    mutable daxel::FifoMutex mutex_;
    float position_ = 0;
};

}  // namespace teglo
