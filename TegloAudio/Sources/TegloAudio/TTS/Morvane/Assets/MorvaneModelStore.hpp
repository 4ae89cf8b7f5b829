#pragma once
// A Morvane variant's models in memory: the encoder, loaded at start-up, and each frame
// bucket's synthesizer, loaded the first time a chunk needs it and kept. Operations run one at a
// time under the store's lock, which is let go across the download.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Morvane/MorvaneVariant.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class MorvaneModelStore {
public:
    struct BucketModel {
        std::shared_ptr<MLModel> model;
        int64_t bucket = 0;
    };

    /// Nothing is read until `loadIfNeeded()`.
    explicit MorvaneModelStore(MorvaneVariant variant, std::optional<std::filesystem::path> directory = std::nullopt,
                               MLComputeUnits computeUnits = MLComputeUnits::all, HubCallOptions options = {});

    /// The files, downloaded when any is missing, then the encoder; returns at once when the
    /// encoder is loaded.
    void loadIfNeeded();
    /// The encoder, else `notInitialized`.
    std::shared_ptr<MLModel> encoder() const;
    /// The synthesizer of the smallest bucket holding `frames` (0 or less: the first), loaded
    /// once; more than 2048 frames is `durationOverflow`, a bucket not loaded before the folder
    /// is known `notInitialized`.
    BucketModel synthesizer(int64_t forFrames);
    /// The smallest bucket holding the count, none past the largest.
    static std::optional<int64_t> bucketFor(int64_t frames);
    /// Drops every model; the folder is kept.
    void unload();

    MorvaneVariant variant() const { return variant_; }

private:
    std::shared_ptr<MLModel> loadModel(const std::filesystem::path& repoDir, const std::string& fileName) const;

    AppLogger logger_{"MorvaneModelStore"};
    const MorvaneVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const MLComputeUnits computeUnits_;
    const HubCallOptions options_;
    mutable daxel::FifoMutex mutex_;
    std::shared_ptr<MLModel> encoderModel_;
    std::map<int64_t, std::shared_ptr<MLModel>> bucketModels_;
    std::optional<std::filesystem::path> repoDirectory_;
};

}  // namespace teglo
