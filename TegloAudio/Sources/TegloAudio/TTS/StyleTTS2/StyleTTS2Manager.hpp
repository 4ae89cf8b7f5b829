#pragma once
// The public entry of the reference-style engine: English text, an IPA phoneme string or ready
// token ids, with a short recording of a reference voice, become mono 24 kHz speech in that
// voice's style. `initialize()` loads the models, the G2P assets and the English lexicon once;
// `cleanup()` releases them and keeps the files. The manager's state sits behind its lock, which
// is never held across a load, a download or a model call: a `cleanup()` that runs while a
// synthesis is under way makes that synthesis fail with `notInitialized` at its next step.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Preprocess/StyleTTS2MelExtractor.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2Synthesizer.hpp"
#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2Phonemizer.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Constants.hpp"

namespace teglo {

class StyleTTS2Manager {
public:
    /// Nothing is read or loaded. `directory` is the model cache root (none: the default root).
    explicit StyleTTS2Manager(std::optional<std::filesystem::path> directory = std::nullopt,
                              MLComputeUnits computeUnits = MLComputeUnits::all, HubCallOptions options = {});

    /// A manager made and initialised in one call; an initialisation error is thrown.
    static std::unique_ptr<StyleTTS2Manager> downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory = std::nullopt,
                                                               MLComputeUnits computeUnits = MLComputeUnits::all,
                                                               HubCallOptions options = {});

    bool isAvailable() const;
    /// Loads the models, fetches the G2P assets and the lexicon, and builds the front end;
    /// returns at once when already done. A lexicon that cannot be loaded leaves the G2P model
    /// alone to pronounce words.
    void initialize();

    /// English text, phonemized and cut into pieces of at most 255 characters whose samples are
    /// joined end to end.
    std::vector<float> synthesize(std::string_view text, const std::filesystem::path& referenceAudioURL,
                                  float alpha = StyleTTS2Constants::defaultAlpha, float beta = StyleTTS2Constants::defaultBeta,
                                  uint64_t noiseSeed = 0);
    /// A phoneme string in the engine's symbols, encoded whole after a pad token.
    std::vector<float> synthesizeIPA(std::string_view ipa, const std::filesystem::path& referenceAudioURL,
                                     float alpha = StyleTTS2Constants::defaultAlpha,
                                     float beta = StyleTTS2Constants::defaultBeta, uint64_t noiseSeed = 0);
    /// Ready token ids, handed on as they are.
    std::vector<float> synthesize(const std::vector<int32_t>& tokenIds, const std::filesystem::path& referenceAudioURL,
                                  float alpha = StyleTTS2Constants::defaultAlpha, float beta = StyleTTS2Constants::defaultBeta,
                                  uint64_t noiseSeed = 0);
    /// Ready token ids and a mel made earlier by `referenceMel(from:)`.
    std::vector<float> synthesize(const std::vector<int32_t>& tokenIds, const std::vector<float>& referenceMel,
                                  int64_t referenceMelFrames, float alpha = StyleTTS2Constants::defaultAlpha,
                                  float beta = StyleTTS2Constants::defaultBeta, uint64_t noiseSeed = 0);
    /// The recording's mel, for reuse of one voice across calls; 0 frames are not refused here.
    StyleTTS2MelExtractor::Result referenceMel(const std::filesystem::path& from);

    /// Releases the models and the front end; the files stay on disk.
    void cleanup();

    /// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine", else "unknown".
    static std::string computeUnitsName(MLComputeUnits units);

private:
    struct Parts {
        std::shared_ptr<const StyleTTS2Phonemizer> phonemizer;
        std::shared_ptr<const StyleTTS2MelExtractor> melExtractor;
        std::shared_ptr<const StyleTTS2Synthesizer> synthesizer;
    };
    Parts parts() const;
    std::shared_ptr<const StyleTTS2MelExtractor> requireMelExtractor() const;
    std::shared_ptr<const StyleTTS2Synthesizer> requireSynthesizer() const;
    /// The reference's mel, refused as `unsupportedReferenceAudio` when it has no frame.
    StyleTTS2MelExtractor::Result framedReferenceMel(const StyleTTS2MelExtractor& extractor,
                                                     const std::filesystem::path& url) const;
    std::vector<float> speakOnce(std::vector<int32_t> ids, const std::filesystem::path& referenceAudioURL, float alpha,
                                 float beta, uint64_t noiseSeed);
    static std::vector<float> loadReferenceAudio(const std::filesystem::path& url);

    AppLogger logger_{"StyleTTS2Manager"};
    mutable daxel::FifoMutex mutex_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer_;
    std::shared_ptr<const StyleTTS2MelExtractor> melExtractor_;
    std::shared_ptr<const StyleTTS2Synthesizer> synthesizer_;
    const std::optional<std::filesystem::path> directory_;
    const MLComputeUnits computeUnits_;
    const HubCallOptions options_;
};

}  // namespace teglo
