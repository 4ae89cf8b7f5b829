#pragma once
// Supertonic-3's models in memory: the text encoder, duration predictor and vocoder, the vector
// estimator of the chosen option (or, for the bucketed option, each bucket's model on its first
// use) and the configuration read from "tts.json". Operations run one at a time under the
// store's lock, which is let go across the download; two overlapping loads may both load.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Types.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class Supertonic3ModelStore {
public:
    struct VectorEstimatorChoice {
        std::shared_ptr<MLModel> model;
        /// The frame count the latent is padded to.
        int64_t paddedLength = 0;
    };

    /// Nothing is read until `loadIfNeeded()`.
    Supertonic3ModelStore(std::optional<std::filesystem::path> directory, MLComputeUnits computeUnits,
                          Supertonic3VectorEstimator vectorEstimator, HubCallOptions options = {});

    /// The loaded configuration: the built-in one until a readable "tts.json" replaced it.
    Supertonic3Config config() const;

    /// Makes the option's files present, reads "tts.json" and loads the models; returns at once
    /// when the text encoder is loaded. A failure leaves the models loaded before it in place.
    void loadIfNeeded();

    std::shared_ptr<MLModel> textEncoder() const;
    std::shared_ptr<MLModel> durationPredictor() const;
    std::shared_ptr<MLModel> vocoder() const;
    /// The estimator to run for `latentLength` frames and the length to pad to; for the bucketed
    /// option the smallest bucket that holds the length, loaded on first use. Longer than the
    /// largest bucket is `inferenceFailed` for "vector_estimator", checked before anything else.
    VectorEstimatorChoice vectorEstimator(int64_t latentLength);

    /// The repository folder, set by `loadIfNeeded()`; `notInitialized` before.
    std::filesystem::path repoDir() const;
    std::filesystem::path unicodeIndexerURL() const;
    /// Drops every model; the folder and the configuration stay.
    void unload();

    /// The units a vector estimator of `option` loads with under the store's units.
    static MLComputeUnits vectorEstimatorUnits(const Supertonic3VectorEstimator& option, MLComputeUnits storeUnits);

private:
    std::shared_ptr<MLModel> loadModel(const std::filesystem::path& folder, const std::string& relativePath,
                                       MLComputeUnits units) const;

    AppLogger logger_{"Supertonic3ModelStore"};
    std::optional<std::filesystem::path> directory_;
    MLComputeUnits computeUnits_;
    Supertonic3VectorEstimator veOption_;
    HubCallOptions options_;
    mutable daxel::FifoMutex mutex_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::shared_ptr<MLModel> textEncoderModel_;
    std::shared_ptr<MLModel> durationPredictorModel_;
    std::shared_ptr<MLModel> vocoderModel_;
    std::shared_ptr<MLModel> vectorEstimatorModel_;
    std::map<int64_t, std::shared_ptr<MLModel>> bucketModels_;
    Supertonic3Config config_ = Supertonic3Config::defaults();
};

}  // namespace teglo
