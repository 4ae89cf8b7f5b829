#pragma once
// The reference-style engine's models in memory: the eight default stages, loaded once each
// with its own compute units, and the token-bucket BERT and sampler models, fetched and loaded
// when a longer input first needs them. Operations run one at a time under the store's lock,
// which is let go across downloads; two overlapping loads may both load.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class StyleTTS2ModelStore {
public:
    /// The default stages in load order.
    enum class Stage {
        textEncoder, bert, refEncoder, fusedDiffusionSampler, durationPredictor, fusedF0nHarSource, decoderPre,
        decoderUpsample
    };
    static constexpr size_t stageCount = 8;

    /// Nothing is read until `loadIfNeeded()`.
    explicit StyleTTS2ModelStore(std::optional<std::filesystem::path> directory = std::nullopt,
                                 MLComputeUnits computeUnits = MLComputeUnits::all, HubCallOptions options = {});

    /// The default models, downloaded when any is missing; returns at once when the text
    /// encoder is loaded. A failure leaves the stages before the failing one loaded.
    void loadIfNeeded();

    std::shared_ptr<MLModel> textEncoder() const { return model(Stage::textEncoder); }
    std::shared_ptr<MLModel> bert() const { return model(Stage::bert); }
    std::shared_ptr<MLModel> refEncoder() const { return model(Stage::refEncoder); }
    std::shared_ptr<MLModel> fusedDiffusionSampler() const { return model(Stage::fusedDiffusionSampler); }
    std::shared_ptr<MLModel> durationPredictor() const { return model(Stage::durationPredictor); }
    std::shared_ptr<MLModel> fusedF0nHarSource() const { return model(Stage::fusedF0nHarSource); }
    std::shared_ptr<MLModel> decoderPre() const { return model(Stage::decoderPre); }
    std::shared_ptr<MLModel> decoderUpsample() const { return model(Stage::decoderUpsample); }
    /// The loaded stage, else `notInitialized`.
    std::shared_ptr<MLModel> model(Stage stage) const;

    /// The default model for up to 57 tokens, else the smallest bucket's, fetched and loaded on
    /// first need; more than 256 tokens is `noBucketAvailable`.
    std::shared_ptr<MLModel> bertModel(int64_t tokenCount);
    std::shared_ptr<MLModel> samplerModel(int64_t tokenCount);
    /// The smallest of 64, 128, 256 that holds the count, else `noBucketAvailable`.
    static int64_t resolveBucket(int64_t tokenCount);

    /// The model folder, set by `loadIfNeeded()`; `notInitialized` before.
    std::filesystem::path repoDir() const;
    /// Drops every model; the model folder is kept.
    void unload();

    /// The file of a default stage in the model folder.
    static const char* fileName(Stage stage);
    /// The units a stage loads with under the store's units: four stages always run on the
    /// CPU, the others on the CPU only when the store's units are `cpuOnly`.
    static MLComputeUnits unitsFor(Stage stage, MLComputeUnits storeUnits);
    /// The units of every bucket model: `cpuOnly` when the store's are, else `all`.
    static MLComputeUnits bucketUnits(MLComputeUnits storeUnits);

private:
    enum class Family { bert, sampler };
    std::shared_ptr<MLModel> bucketModel(Family family, int64_t tokenCount);
    std::shared_ptr<MLModel> loadFile(const std::filesystem::path& folder, const char* name, MLComputeUnits units) const;

    AppLogger logger_{"StyleTTS2ModelStore"};
    mutable daxel::FifoMutex mutex_;
    std::array<std::shared_ptr<MLModel>, stageCount> models_;
    std::map<int64_t, std::shared_ptr<MLModel>> bucketBertModels_;
    std::map<int64_t, std::shared_ptr<MLModel>> bucketSamplerModels_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::optional<std::filesystem::path> directory_;
    MLComputeUnits computeUnits_;
    HubCallOptions options_;
};

}  // namespace teglo
