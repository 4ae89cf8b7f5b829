#pragma once
// Everything one PocketTTS configuration (language, precision, placement, compute units) needs
// at run time: the models of the synthesis chain or of the state pipeline, the constants
// bundle, the output keys found on the models, the voices loaded so far, the Mimi encoder for
// cloning and the speaker projection of the shared encoder. The pack is made present by the
// resource downloader; accessors fail with PocketTTSError.modelNotFound while their item is
// missing.
//
// One store serves many threads. Its lock is held only to read and write its fields, never
// across a download or a model load; overlapping loads may both work, and the later assignment
// wins.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/PocketTTS/Assets/PocketTtsConstantsLoader.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsModelKeys.hpp"
#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsVoiceCloner.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsComputeUnits.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

/// The two functions of the state model "pocket_state.mlmodelc", each a load of its own; both
/// run against one model state.
struct PocketTtsStateModels {
    std::shared_ptr<MLModel> prefill;
    std::shared_ptr<MLModel> generate;
};

class PocketTtsModelStore {
public:
    using Model = std::shared_ptr<MLModel>;

    /// `directory` is the base folder of the downloads; none is the synthesis cache. Hub calls
    /// run with `hubOptions` (its scheduler and stop token).
    PocketTtsModelStore(PocketTtsLanguage language, std::optional<std::filesystem::path> directory,
                        PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                        PocketTtsComputeUnits computeUnits = {}, HubCallOptions hubOptions = {});
    PocketTtsModelStore(const PocketTtsModelStore&) = delete;
    PocketTtsModelStore& operator=(const PocketTtsModelStore&) = delete;

    PocketTtsLanguage language() const { return language_; }
    PocketTtsPrecision precision() const { return precision_; }
    PocketTtsModelPlacement placement() const { return placement_; }
    const PocketTtsComputeUnits& computeUnits() const { return computeUnits_; }

    /// Makes the pack present and loads what the placement needs. Returns at once when every
    /// item is there; after a failure part-way, the next call loads what is still missing.
    void loadIfNeeded();

    PocketTtsStateModels stateModels() const;
    Model condStep() const;
    Model condPrefill() const;
    bool hasCondPrefill() const;
    std::optional<PocketTtsLayerKeys> condPrefillStepLayerKeys() const;
    Model flowlmStep() const;
    Model flowDecoder() const;
    Model mimiDecoder() const;
    PocketTtsConstantsBundle constants() const;
    PocketTtsLayerKeys condStepLayerKeys() const;
    PocketTtsLayerKeys flowLMStepLayerKeys() const;
    PocketTtsMimiKeys mimiDecoderKeys() const;
    /// The language root (the pack folder).
    std::filesystem::path repoDir() const;

    /// The voice of that name, from this store's cache, else read (and fetched when missing)
    /// and kept under the name exactly as given.
    PocketTtsVoiceData voiceData(const std::string& voice);

    void loadMimiEncoderIfNeeded();
    Model mimiEncoder() const;
    /// True when the pack's own or the shared encoder folder exists; nothing is fetched.
    bool isMimiEncoderAvailable() const;
    /// The projection of the shared encoder, kept after its first complete read; none (with a
    /// warning by language) when a file is missing or of the wrong size.
    std::optional<PocketTtsVoiceCloner::SpeakerProjection> loadSpeakerProjection();
    /// True when the loaded encoder is the pack's own (no projection is used with it).
    bool mimiEncoderIsPackLocal() const;
    /// A voice cloned from a recording with the loaded encoder, through the speaker projection
    /// unless the encoder is the pack's own; modelNotFound "Mimi encoder not loaded. Call
    /// loadMimiEncoderIfNeeded() first." without an encoder. Not kept among the voices.
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile);
    PocketTtsVoiceData cloneVoice(std::span<const float> samples);

    const AppLogger& logger() const { return logger_; }

private:
    struct Chain {
        Model conditioner, flowLM, flowDecoder, mimiDecoder;
    };
    bool loaded() const;
    void loadChain(const std::filesystem::path& root);
    void loadStatePipeline(const std::filesystem::path& languageRoot);
    Model loadModel(const std::filesystem::path& root, const std::string& file, MLModelConfiguration configuration) const;
    std::optional<std::vector<float>> loadFloatBin(const std::filesystem::path& file, std::size_t expectedCount) const;
    template <class T>
    T require(const std::optional<T>& field, const char* message) const;
    Model requireModel(const Model& field, const char* message) const;

    AppLogger logger_;
    const PocketTtsLanguage language_;
    const std::optional<std::filesystem::path> directory_;
    const PocketTtsPrecision precision_;
    const PocketTtsModelPlacement placement_;
    const PocketTtsComputeUnits computeUnits_;
    const HubCallOptions hubOptions_;

    mutable daxel::FifoMutex mutex_;
    Model condStepModel_;
    Model condPrefillModel_;
    Model flowlmStepModel_;
    Model flowDecoderModel_;
    Model mimiDecoderModel_;
    Model mimiEncoderModel_;
    bool mimiEncoderIsPackLocal_ = false;
    std::optional<PocketTtsVoiceCloner::SpeakerProjection> speakerProjectionCache_;
    std::optional<PocketTtsStateModels> stateModelsStore_;
    std::optional<PocketTtsConstantsBundle> constantsBundle_;
    std::map<std::string, PocketTtsVoiceData> voiceCache_;
    std::optional<std::filesystem::path> languageRootDirectory_;
    std::optional<PocketTtsLayerKeys> condLayerKeys_;
    std::optional<PocketTtsLayerKeys> condPrefillLayerKeys_;
    std::optional<PocketTtsLayerKeys> flowlmLayerKeys_;
    std::optional<PocketTtsMimiKeys> mimiDecoderKeysCache_;
};

}  // namespace teglo
