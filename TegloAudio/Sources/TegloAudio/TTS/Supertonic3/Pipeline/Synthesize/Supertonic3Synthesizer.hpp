#pragma once
// One chunk of text to speech through four models of the store: the duration predictor, the
// text encoder, the vector estimator run once per denoising step on a latent that starts as
// noise (zero-extended to the estimator's bucket and cut back after), and the vocoder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/Supertonic3/Assets/Supertonic3ModelStore.hpp"
#include "TegloAudio/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3UnicodeProcessor.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Types.hpp"
#include "TegloPlatform/ModelRuntime/MLFeatureProvider.hpp"

namespace teglo {

struct Supertonic3Synthesizer {
    struct Result {
        std::vector<float> samples;
        /// Seconds, after the speed factor.
        float duration = 0;
    };

    /// The longest audio, in samples, that a duration or a silence may ask for; anything longer
    /// is refused before the next model runs.
    static constexpr int64_t largestSampleCount = 2147483647;

    AppLogger logger;
    std::shared_ptr<Supertonic3ModelStore> store;
    Supertonic3UnicodeProcessor processor;

    /// One chunk in one language; a negative `totalSteps`, or a predicted duration that is not
    /// finite or too long, is `inferenceFailed` before the next model runs.
    Result infer(const std::string& text, const std::string& language, const Supertonic3VoiceStyle& style,
                 int64_t totalSteps, float speed) const;

    /// Runs one stage; a failure is `inferenceFailed` with the stage.
    static std::shared_ptr<MLFeatureProvider> predict(const std::string& stage, const MLModel& model, const MLArrayMap& inputs);
    /// The array itself when it has the shape and is float32, else a float32 copy; another
    /// element count is `invalidTensorShape` for "vector_estimator".
    static std::shared_ptr<MLMultiArray> reshape(const std::shared_ptr<MLMultiArray>& array, const std::vector<int64_t>& shape);
    /// Model inputs: a failure is `invalidTensorShape` for "tensor".
    static std::shared_ptr<MLMultiArray> makeFloat32(const std::vector<float>& values, const std::vector<int64_t>& shape);
    static std::shared_ptr<MLMultiArray> makeInt32(const std::vector<int32_t>& values, const std::vector<int64_t>& shape);
};

}  // namespace teglo
