#pragma once
// The speech tokens of one Chatterbox Nano request: one prefill over the voice's conditioning
// rows, the text's embedding rows and the start-speech row, then one sampled token per stateful
// decode step until the stop token, the step limit or the capacity's token budget.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "TegloAudio/TTS/Chatterbox/Assets/ChatterboxTables.hpp"
#include "TegloAudio/TTS/Shared/PredictionIsolation.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo::ChatterboxNanoGeneration {

struct Sampling {
    float temperature;
    int64_t topK;
    float topP;
    float repetitionPenalty;
};

struct Result {
    /// The sampled ids 0 to 6560, in order.
    std::vector<int32_t> speechTokens;
    /// Tokens sampled, the stop token included.
    int64_t generatedCount = 0;
    double prefillSeconds = 0;
    double decodeSeconds = 0;
};

/// min(1535 − P, 1000) for a prefill of P rows.
int64_t stepLimit(int64_t prefillRows);

/// "inputs_embeds" [1, 512, 768]: the voice's conditioning rows, the text ids' rows, the
/// start-speech row, zeros. A text id outside the text table is `processingFailed`.
std::shared_ptr<MLMultiArray> buildPrefillEmbeds(const ChatterboxTables::Nano& tables, const ChatterboxTables::Voice& voice,
                                                 std::span<const int32_t> textIds);

/// Runs the loop with step limit `steps` and speech-token budget `budget`: the (budget + 1)-th
/// speech token is `generationTooLong` before its decode. Logits of another length than 6563, a
/// sampled id without a speech embedding row and caches shorter than 12 layers are
/// `processingFailed`.
Result generate(const MLModel& prefill, const MLModel& decode, const ChatterboxTables::Nano& tables,
                const ChatterboxTables::Voice& voice, std::span<const int32_t> textIds, const Sampling& sampling,
                int64_t steps, int64_t budget, SplitMix64& rng, PredictionIsolation& isolation);

}  // namespace teglo::ChatterboxNanoGeneration
