#pragma once
// The public entry of Chatterbox Nano: loads its model set for the output capacity it was made
// with, once (downloading what the cache lacks), and speaks one English text as mono 24 kHz
// samples. Calls run one at a time under the manager's lock in arrival order; the lock is let
// go while a model predicts or the models load, so overlapping requests interleave between
// predictions.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoConstants.hpp"
#include "TegloAudio/TTS/ChatterboxNano/ChatterboxNanoSynthesizer.hpp"

namespace teglo {

class ChatterboxNanoManager {
public:
    struct Audio {
        std::vector<float> samples;
        int64_t sampleRate = ChatterboxNanoConstants::sampleRate;
    };

    explicit ChatterboxNanoManager(ChatterboxNanoOutputCapacity outputCapacity = ChatterboxNanoOutputCapacity::standard)
        : outputCapacity_(outputCapacity) {}

    /// Loads the models unless they are loaded; the handler sees the hub download's progress.
    void initialize(const DownloadProgressHandler& progressHandler = {});
    bool isLoaded() const;
    ChatterboxNanoOutputCapacity outputCapacity() const noexcept { return outputCapacity_; }

    Audio synthesize(std::string_view text, float temperature = ChatterboxNanoConstants::temperature,
                     int64_t topK = ChatterboxNanoConstants::topK, float topP = ChatterboxNanoConstants::topP,
                     float repetitionPenalty = ChatterboxNanoConstants::repetitionPenalty, uint64_t seed = 0);

    /// The per-request timing line: "Synthesized 1.12s (28 tokens): prefill 12ms, decode 3.4ms/token,
    /// flow 20ms, vocoder 31ms", the decode time divided by the tokens sampled, the stop included.
    static std::string timingLine(const ChatterboxNanoSynthesizer::Result& result);
    static const AppLogger& logger();

private:
    const ChatterboxNanoOutputCapacity outputCapacity_;
    mutable daxel::FifoMutex mutex_;
    std::shared_ptr<const ChatterboxNanoModels> models_;
};

}  // namespace teglo
