#pragma once
// The Supertonic-3 engine's entry point: text in one of 32 languages becomes speech in one of
// ten preset voices at the model's configured rate. Long text is cut into chunks, each chunk
// runs through the model chain and the chunks are joined with short silences. The manager's
// lock guards only its own fields and is never held across a load or a prediction.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ModelStore.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3Synthesizer.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Constants.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Types.hpp"

namespace teglo {

class Supertonic3Manager {
public:
    struct Synthesis {
        std::vector<float> samples;
        /// The chunks' durations plus the silence once per gap, in seconds.
        float duration = 0;
    };

    /// Loads nothing.
    explicit Supertonic3Manager(std::optional<std::filesystem::path> directory = std::nullopt,
                                MLComputeUnits computeUnits = MLComputeUnits::all,
                                Supertonic3VectorEstimator vectorEstimator = Supertonic3VectorEstimator::defaultOption(),
                                HubCallOptions options = {});

    /// A manager made and initialised in one call; errors of `initialize()` pass unchanged.
    static std::unique_ptr<Supertonic3Manager> downloadAndCreate(
        std::optional<std::filesystem::path> cacheDirectory = std::nullopt, MLComputeUnits computeUnits = MLComputeUnits::all,
        Supertonic3VectorEstimator vectorEstimator = Supertonic3VectorEstimator::defaultOption(), HubCallOptions options = {});

    /// Downloads what is missing, loads the models and reads the character table; returns at
    /// once when ready.
    void initialize();
    bool isAvailable() const;

    /// A negative `totalSteps`, or a silence that is not finite or too long, is `inferenceFailed`
    /// for "synthesize" before any model runs.
    Synthesis synthesize(const std::string& text, const std::string& language, const Supertonic3VoiceStyle& style,
                         int64_t totalSteps = Supertonic3Constants::defaultTotalSteps,
                         float speed = Supertonic3Constants::defaultSpeed,
                         float silenceDuration = Supertonic3Constants::defaultSilenceDuration);

    /// Releases the models; the files stay.
    void cleanup();

private:
    AppLogger logger_{"Supertonic3Manager"};
    const std::optional<std::filesystem::path> directory_;
    const MLComputeUnits computeUnits_;
    const Supertonic3VectorEstimator vectorEstimatorOption_;
    const HubCallOptions options_;

    mutable std::mutex mutex_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    std::optional<Supertonic3Synthesizer> synthesizer_;
};

}  // namespace teglo
