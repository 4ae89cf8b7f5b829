#pragma once
// The models of one Kestrin variant: the three files are made present in the model cache (the
// repository's variant folder is fetched from the model hub when one is missing), compute units
// that include the GPU are refused, and the text model, the acoustic model and the phoneme
// vocabulary are loaded once. The store counts as loaded only with all three. The lock guards
// the fields and is never held across a download or a model load.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinVariant.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzVocab.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class KestrinModelStore {
public:
    struct Models {
        std::shared_ptr<MLModel> text;
        std::shared_ptr<MLModel> acoustic;
    };

    /// Loads nothing. `directory` replaces the default models root (the synthesis cache root +
    /// "Models").
    KestrinModelStore(KestrinVariant variant, std::optional<std::filesystem::path> directory, MLComputeUnits computeUnits);

    /// Returns at once when all three are loaded. Throws KestrinError: unsupportedComputeUnits
    /// before anything is fetched, downloadFailed, modelFileNotFound (a model, or "vocab.json: "
    /// and the reason), corruptedModel. A model loaded before a failure stays loaded.
    void loadIfNeeded(const HubCallOptions& options = {});

    /// Both models; KestrinError::notInitialized when either is absent.
    Models models() const;
    /// KestrinError::notInitialized when absent.
    std::shared_ptr<const ZivuvoDuzVocab> vocabulary() const;
    /// Releases both models and the vocabulary; the files stay.
    void unload();

    KestrinVariant variant() const noexcept { return variant_; }
    MLComputeUnits computeUnits() const noexcept { return computeUnits_; }

private:
    std::filesystem::path ensureModels(const HubCallOptions& options) const;
    static std::filesystem::path defaultCacheRoot();
    std::shared_ptr<MLModel> loadModel(const std::filesystem::path& repoDir, const std::string& fileName) const;

    AppLogger logger_;
    const KestrinVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const MLComputeUnits computeUnits_;

    mutable std::mutex mutex_;
    std::shared_ptr<MLModel> textModel_;
    std::shared_ptr<MLModel> acousticModel_;
    std::shared_ptr<const ZivuvoDuzVocab> vocab_;
};

}  // namespace teglo
