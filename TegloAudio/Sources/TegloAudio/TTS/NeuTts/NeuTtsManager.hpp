#pragma once
// The public entry of the NeuTTS-2E engine: loads its model set once (downloading what the cache
// lacks) and speaks a text in one of four voices and seven emotions as mono 24 kHz samples.
// Calls run one at a time under the manager's lock in arrival order; the lock is let go while a
// model predicts or the models load, so overlapping requests interleave between predictions.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsConstants.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsModels.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsSynthesizer.hpp"

namespace teglo {

class NeuTtsManager {
public:
    struct Audio {
        std::vector<float> samples;
        int64_t sampleRate = NeuTtsConstants::sampleRate;
    };

    NeuTtsManager() = default;

    /// Loads the models unless they are loaded; the handler sees the hub download's progress.
    void initialize(const DownloadProgressHandler& progressHandler = {});
    bool isLoaded() const;

    Audio synthesize(std::string_view text, std::string_view speaker = NeuTtsConstants::defaultSpeaker,
                     std::string_view emotion = NeuTtsConstants::defaultEmotion,
                     float temperature = NeuTtsConstants::temperature, int64_t topK = NeuTtsConstants::topK,
                     uint64_t seed = 0);

    /// The per-request timing line: "Synthesized 3.12s (156 codes): prefill 85ms, decode 21.4ms/token, codec 40ms".
    static std::string timingLine(const NeuTtsSynthesizer::Result& result);
    static const AppLogger& logger();

private:
    mutable daxel::FifoMutex mutex_;
    std::shared_ptr<const NeuTtsModels> models_;
};

}  // namespace teglo
