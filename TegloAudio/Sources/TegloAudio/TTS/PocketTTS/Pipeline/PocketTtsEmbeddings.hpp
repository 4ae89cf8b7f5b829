#pragma once
// The conversions between the tokenizer and the models: token ids to rows of the text
// embedding table, and the latent inputs of the flow language model (a frame of NaNs that marks
// the start, a previous frame, the begin-of-sequence embedding).

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::PocketTtsSynthesizer {

/// One 1024-float row per id; an id outside the table is clamped into it with a warning.
/// processingFailed when the table has no complete row.
std::vector<std::vector<float>> embedTokens(const std::vector<int>& tokens, const PocketTtsConstantsBundle& constants);
/// float32 [1, 1, 32]: the first 32 values of the latent (zeros where it is shorter).
std::shared_ptr<MLMultiArray> createSequenceFromLatent(const std::vector<float>& latent);
/// float32 [1, 1, 32] of quiet NaNs 0x7FC00000.
std::shared_ptr<MLMultiArray> createNaNSequence();
/// float32 [32]: the first 32 values of the bundle's begin-of-sequence embedding.
std::shared_ptr<MLMultiArray> createBosEmbedding(const std::vector<float>& bos);

}  // namespace teglo::PocketTtsSynthesizer
