#pragma once
// The Kestrin English speech engine: English text or a ready phoneme string to mono float
// samples at 24000 Hz. Its text front end is the Kokoro engine's English one (normaliser,
// lexicon with the neural G2P for the words it lacks, phoneme chunker, vocabulary); its
// acoustic chain is the model pair of the store. Text is split into sentences, each phonemised
// and cut into chunks of at most 510 scalars; the chunks are spoken one after another, chunk i
// with the noise seed + i, and their audio joined end to end. The lock guards the fields and is
// never held across a download, a load or a prediction.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/TTS/Kestrin/Assets/KestrinModelStore.hpp"
#include "TegloAudio/TTS/Kestrin/KestrinConstants.hpp"
#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/English/ZivuvoDuzEnglishPhonemizer.hpp"

namespace teglo {

class KestrinManager {
public:
    static constexpr int64_t sampleRate = KestrinConstants::sampleRate;

    /// Nothing is checked or loaded here.
    explicit KestrinManager(KestrinVariant variant = KestrinVariant::int8,
                            std::optional<std::filesystem::path> directory = std::nullopt,
                            MLComputeUnits computeUnits = MLComputeUnits::cpuAndNeuralEngine);

    /// Loads the models (refusing units with the GPU before any download), then once the
    /// shared English G2P assets and model and the lexicon file. Errors pass on; the front end
    /// stays not ready after a failure of its own steps, and the next call retries them.
    void initialize(const HubCallOptions& options = {});
    /// Both models are held (the vocabulary is not looked at).
    bool isAvailable() const;

    /// Sentence by sentence through the front end. Throws KestrinError::notInitialized before
    /// `initialize()` (at the front-end check, or at the model check for text without
    /// sentences), inputProcessingFailed("no speakable phonemes in input") when no chunk has a
    /// known phoneme, the front end's and the synthesis's errors, and daxel::CancellationError
    /// when `stop` is requested before a chunk.
    std::vector<float> synthesize(const std::string& text, float speed = KestrinConstants::defaultSpeed,
                                  uint64_t noiseSeed = 0, const std::stop_token& stop = {});
    /// The phoneme string chunked as it is: no sentence split, no front-end check, no
    /// substitution.
    std::vector<float> synthesizeFromPhonemes(const std::string& phonemes, float speed = KestrinConstants::defaultSpeed,
                                              uint64_t noiseSeed = 0, const std::stop_token& stop = {});
    /// The phoneme string of the whole text in one pass, "ɾ" as "T" and "ʔ" as "t".
    std::string phonemes(const std::string& text);
    /// Releases the models, the vocabulary and the phonemiser; the front end stays ready and the
    /// files stay on disk.
    void cleanup();

    /// The sentences of the text: a line end ends one (and is dropped), as does white space
    /// after ".", "!", "?" or "…" (the mark stays); each is trimmed of spaces and tabs and empty
    /// ones are dropped. There is no abbreviation list.
    static std::vector<std::string> sentences(std::string_view text);

private:
    std::vector<float> synthesize(const std::vector<std::string>& chunks, float speed, uint64_t noiseSeed,
                                  const std::stop_token& stop);
    /// Steps of the text route before chunking: the front-end check, normalisation,
    /// phonemisation and the two substitutions.
    /// A stop ends a fetch of the lexicon with a cancellation.
    std::string frontEndPhonemes(const std::string& text, const std::stop_token& stop = {});
    ZivuvoDuzEnglishPhonemizer ensureEnglishPhonemizer(const std::stop_token& stop = {});

    AppLogger logger_;
    const std::shared_ptr<KestrinModelStore> store_;
    LexiconAssetCache englishLexiconCache_;

    mutable std::mutex mutex_;
    std::optional<ZivuvoDuzEnglishPhonemizer> englishPhonemizer_;
    bool englishFrontendReady_ = false;
};

}  // namespace teglo
