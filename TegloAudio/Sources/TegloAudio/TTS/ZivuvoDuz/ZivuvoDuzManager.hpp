#pragma once
// The Kokoro engine's entry point: text in English, Mandarin, Japanese, Spanish or French
// becomes 24 kHz speech. The variant's front end normalises the text and turns it into phonemes,
// long phoneme strings are cut into chunks of at most 510 scalars, and each chunk is spoken by
// the seven-stage chain or the store's v3 pipeline; the chunks are joined, and the plain calls
// encode WAV bytes. The model store owns what is loaded; the manager keeps the English front
// end's state behind its mutex, never held across a load or a prediction.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/Shared/LexiconAssetCache.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/English/ZivuvoDuzEnglishPhonemizer.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Pipeline/ZivuvoDuzModelStore.hpp"

namespace teglo {

class ZivuvoDuzManager {
public:
    struct Frontend {
        /// Absent when the input was taken as phonemes already.
        std::optional<std::string> normalizedText;
        std::string phonemes;
    };

    /// Loads nothing. A given store is used as it is (its own variant, version, folder and
    /// compute units apply); otherwise one is built from the arguments.
    explicit ZivuvoDuzManager(ZivuvoDuzVariant variant, std::optional<std::string> defaultVoice = std::nullopt,
                              std::optional<std::filesystem::path> directory = std::nullopt,
                              ZivuvoDuzComputeUnits computeUnits = ZivuvoDuzComputeUnits::defaultUnits(),
                              std::shared_ptr<ZivuvoDuzModelStore> modelStore = nullptr,
                              ZivuvoDuzVersion version = ZivuvoDuzVersion::legacy);

    /// Loads the store, prepares the variant's front end and the named voices.
    void initialize(const std::optional<std::vector<std::string>>& preloadVoices = std::nullopt);
    bool isAvailable() const;
    void setDefaultVoice(std::string voice);
    void setEnglishCustomLexicon(std::unordered_map<std::string, std::string> lexicon);
    /// Kept by the store for every later Mandarin G2P, and applied to one already built.
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);
    void prepareEnglishFrontend();
    std::string englishPhonemes(const std::string& text);
    std::string phonemes(const std::string& text);

    ZivuvoDuzSynthesisResult synthesizeDetailed(const std::string& text, const std::optional<std::string>& voice = std::nullopt,
                                                float speed = 1.0f, const std::stop_token& stop = {});
    std::vector<uint8_t> synthesize(const std::string& text, const std::optional<std::string>& voice = std::nullopt,
                                    float speed = 1.0f, const std::stop_token& stop = {});
    /// The whole string in one run: no front end, no chunking.
    ZivuvoDuzSynthesisResult synthesizeFromPhonemesDetailed(const std::string& phonemes,
                                                            const std::optional<std::string>& voice = std::nullopt,
                                                            float speed = 1.0f, const std::stop_token& stop = {});
    std::vector<uint8_t> synthesizeFromPhonemes(const std::string& phonemes, const std::optional<std::string>& voice = std::nullopt,
                                                float speed = 1.0f, const std::stop_token& stop = {});
    void cleanup();

    /// A stop ends a fetch of the front end's assets with a cancellation.
    Frontend resolveFrontend(const std::string& text, const std::stop_token& stop = {});
    /// True for a non-empty text made only of Latin letters, punctuation, IPA and the like: no
    /// digit, control character, kana or ideograph.
    static bool looksLikePrecomputedJapaneseIPA(std::string_view text);
    /// 16-bit mono WAV bytes of the samples as they are (ZivuvoDuzError::AudioConversionFailed).
    static std::vector<uint8_t> wavData(const ZivuvoDuzSynthesisResult& result);

    const std::shared_ptr<ZivuvoDuzModelStore>& store() const noexcept { return store_; }

private:
    ZivuvoDuzSynthesisResult runChain(const std::string& phonemes, const std::optional<std::string>& normalizedText,
                                      const std::optional<std::string>& voice, float speed, const std::stop_token& stop);
    ZivuvoDuzEnglishPhonemizer ensureEnglishPhonemizer(const std::stop_token& stop = {});
    std::string nonEmpty(const std::string& phonemes, const std::string& text) const;

    AppLogger logger_{"ZivuvoDuzManager"};
    std::shared_ptr<ZivuvoDuzModelStore> store_;
    const ZivuvoDuzVariant variant_;

    mutable std::mutex mutex_;
    std::string defaultVoice_;
    std::optional<ZivuvoDuzEnglishPhonemizer> englishPhonemizer_;
    std::unordered_map<std::string, std::string> englishCustomLexicon_;
    LexiconAssetCache englishLexiconCache_;
    bool englishFrontendReady_ = false;
};

}  // namespace teglo
