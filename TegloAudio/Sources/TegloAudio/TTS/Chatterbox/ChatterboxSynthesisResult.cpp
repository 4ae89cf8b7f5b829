#include "TegloAudio/TTS/Chatterbox/ChatterboxSynthesisResult.hpp"

#include <algorithm>
#include <cstdio>

namespace teglo {

std::string chatterboxTimingLine(const ChatterboxSynthesisResult& r, const char* durationFormat) {
    const auto wholeMs = [](double seconds) { return std::to_string(static_cast<int64_t>(seconds * 1000)); };
    const auto formatted = [](const char* format, double value) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    const auto divisor = static_cast<double>(std::max<int64_t>(1, r.generatedTokenCount));
    return "Synthesized " + formatted(durationFormat, static_cast<double>(r.samples.size()) / 24000.0) + "s (" +
           std::to_string(r.speechTokenCount) + " tokens): prefill " + wholeMs(r.prefillSeconds) + "ms, decode " +
           formatted("%.1f", r.decodeSeconds * 1000 / divisor) + "ms/token, flow " + wholeMs(r.flowSeconds) + "ms, vocoder " +
           wholeMs(r.vocoderSeconds) + "ms";
}

}  // namespace teglo
