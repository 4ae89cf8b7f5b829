#pragma once
// The public entry of the multilingual Chatterbox engine: loads its asset set once (downloading
// what the cache lacks) and speaks a text in one of 18 languages as mono 24 kHz samples. Calls
// run one at a time under the manager's lock in arrival order; the lock is let go while a model
// predicts or the assets load, so overlapping requests interleave between predictions.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxConstants.hpp"
#include "TegloAudio/TTS/Chatterbox/ChatterboxModels.hpp"
#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxSynthesizer.hpp"

namespace teglo {

class ChatterboxManager {
public:
    struct Audio {
        std::vector<float> samples;
        int64_t sampleRate = ChatterboxConstants::sampleRate;
    };

    ChatterboxManager() = default;

    /// Loads the models unless they are loaded; the handler sees the hub download's progress.
    void initialize(const DownloadProgressHandler& progressHandler = {});
    bool isLoaded() const;

    Audio synthesize(std::string_view text, std::string_view language = ChatterboxConstants::defaultLanguage,
                     float cfgWeight = ChatterboxConstants::cfgWeight, float temperature = ChatterboxConstants::temperature,
                     float repetitionPenalty = ChatterboxConstants::repetitionPenalty,
                     float minP = ChatterboxConstants::minP, float topP = ChatterboxConstants::topP, uint64_t seed = 0);

    /// The per-request timing line: "Synthesized 1.2s (30 tokens): prefill 12ms, decode 3.4ms/token, ...".
    static std::string timingLine(const ChatterboxSynthesizer::Result& result);
    static const AppLogger& logger();

private:
    mutable daxel::FifoMutex mutex_;
    std::shared_ptr<const ChatterboxModels> models_;
};

}  // namespace teglo
