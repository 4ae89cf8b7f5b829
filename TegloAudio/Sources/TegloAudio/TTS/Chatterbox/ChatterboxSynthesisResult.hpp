#pragma once
// What one synthesis of either Chatterbox engine gives back: the samples, the speech tokens
// rendered, the tokens sampled and each stage's wall time; and the timing line the managers log.

#include <cstdint>
#include <string>
#include <vector>

namespace teglo {

struct ChatterboxSynthesisResult {
    std::vector<float> samples;
    /// Speech tokens rendered (Nano's include its three silence tokens).
    int64_t speechTokenCount = 0;
    double prefillSeconds = 0;
    double decodeSeconds = 0;
    /// Tokens the decode loop sampled, the stop token included.
    int64_t generatedTokenCount = 0;
    double flowSeconds = 0;
    double vocoderSeconds = 0;
};

/// "Synthesized 1.5s (30 tokens): prefill 12ms, decode 3.4ms/token, flow 20ms, vocoder 31ms":
/// the duration written with `durationFormat`, whole milliseconds truncated, the decode time
/// divided by the sampled tokens (at least 1).
std::string chatterboxTimingLine(const ChatterboxSynthesisResult& result, const char* durationFormat);

}  // namespace teglo
