#pragma once
// The public entry of the Morvane engine: English text or an IPA phoneme string becomes mono
// 24 kHz samples. Long phoneme strings are cut into chunks of at most 240 characters, spoken one
// after another (chunk i with the seed plus i) and joined with a short silence chosen by the
// mark that ends the chunk before. `initialize()` loads the variant's models and then the English
// front end; a front end that cannot be brought up leaves IPA input working. The manager's state
// sits behind its lock, which is never held across a load, a download or a model call.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Morvane/Assets/MorvaneModelStore.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneConstants.hpp"
#include "TegloAudio/TTS/Morvane/Pipeline/MorvaneSynthesizer.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2Phonemizer.hpp"

namespace teglo {

class MorvaneManager {
public:
    /// Nothing is loaded or checked. `speed` divides the durations and is expected positive.
    explicit MorvaneManager(MorvaneVariant variant = MorvaneVariant::micro,
                            std::optional<std::filesystem::path> directory = std::nullopt,
                            MLComputeUnits computeUnits = MLComputeUnits::all,
                            float noiseScale = MorvaneConstants::defaultNoiseScale,
                            float speed = MorvaneConstants::defaultSpeed, HubCallOptions options = {});

    /// A manager with the default noise scale and speed, initialised; its error is thrown.
    static std::unique_ptr<MorvaneManager> downloadAndCreate(MorvaneVariant variant = MorvaneVariant::micro,
                                                             std::optional<std::filesystem::path> directory = std::nullopt,
                                                             MLComputeUnits computeUnits = MLComputeUnits::all,
                                                             HubCallOptions options = {});

    bool isAvailable() const;
    static constexpr int64_t sampleRate = MorvaneConstants::sampleRate;
    MorvaneVariant variant() const noexcept { return variant_; }
    float noiseScale() const noexcept { return noiseScale_; }
    float speed() const noexcept { return speed_; }

    void initialize();
    /// English text through the phonemizer, then as `synthesizeIPA`.
    std::vector<float> synthesize(std::string_view text, uint64_t noiseSeed = 0);
    /// A phoneme string in the engine's symbols, bypassing the phonemizer.
    std::vector<float> synthesizeIPA(std::string_view ipa, uint64_t noiseSeed = 0);
    /// Releases the models and the front end; the files stay on disk.
    void cleanup();

private:
    /// Zero samples after a chunk, by the last character once spaces and tabs are trimmed.
    static int64_t pauseSamples(std::string_view afterChunk);

    AppLogger logger_{"MorvaneManager"};
    const MorvaneVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const MLComputeUnits computeUnits_;
    const float noiseScale_;
    const float speed_;
    const HubCallOptions options_;
    mutable daxel::FifoMutex mutex_;
    std::shared_ptr<MorvaneModelStore> store_;
    std::optional<MorvaneSynthesizer> synthesizer_;
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer_;
};

}  // namespace teglo
