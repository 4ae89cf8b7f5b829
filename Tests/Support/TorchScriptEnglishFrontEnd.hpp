#pragma once
// The English front end of the synthesis engines on TorchScript, in a models root: the G2P pair
// spelling through its table and the committed lexicon fixture in "kokoro"; and the pitch check
// their tests apply to the synthetic audio. Only programs that link the TorchScript backend
// include this.

#include <filesystem>
#include <vector>

#include "Support/FixturesDirectory.hpp"
#include "Support/TorchScriptG2P.hpp"

namespace teglo::testing {

inline void writeEnglishFrontEnd(const std::filesystem::path& modelsRoot) {
    TorchScriptG2P::writeFolder(modelsRoot / "kokoro", TorchScriptG2P::spellingTable());
    std::filesystem::copy_file(std::filesystem::path(DAXEL_FIXTURES_DIR) / "tts/us_lexicon_cache.json",
                               modelsRoot / "kokoro/us_lexicon_cache.json", std::filesystem::copy_options::overwrite_existing);
}

/// Upward zero crossings per second at 24 kHz.
inline double crossingRateAt24k(const std::vector<float>& samples) {
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings / (static_cast<double>(samples.size()) / 24000);
}

}  // namespace teglo::testing
