#pragma once
// The multilingual byte-level grapheme-to-phoneme model: an encoder-decoder pair that reads one
// word of nine languages as UTF-8 bytes behind a language tag ("<fra>: ") and writes the
// pronunciation back byte by byte, greedily, until its end token. The Kokoro engine asks it for
// the words its rule-based front ends cannot read. One process-wide instance; its loading and
// each whole word run one at a time, in arrival order. The compiled models
// ("MultilingualG2PEncoder.mlmodelc", "MultilingualG2PDecoder.mlmodelc") live in the synthesis
// cache's "Models/kokoro" folder and run on the CPU only.

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class MLModel;

enum class MultilingualG2PLanguage {
    americanEnglish,
    britishEnglish,
    spanish,
    french,
    hindi,
    italian,
    japanese,
    brazilianPortuguese,
    mandarinChinese,
};

namespace MultilingualG2PLanguages {
/// Every language in declaration order.
const std::array<MultilingualG2PLanguage, 9>& allCases();
/// The model's language code, also the raw value ("fra" for French).
std::string_view charsiuCode(MultilingualG2PLanguage language);
inline std::string_view rawValue(MultilingualG2PLanguage language) { return charsiuCode(language); }
std::optional<MultilingualG2PLanguage> fromRawValue(std::string_view raw);
/// "<" + code + ">: ".
std::string prefix(MultilingualG2PLanguage language);
/// The language of a Kokoro voice by its first two characters ("ff…" is French); none for a
/// shorter name or another prefix.
std::optional<MultilingualG2PLanguage> fromKokoroVoice(std::string_view voice);
}  // namespace MultilingualG2PLanguages

class MultilingualG2PError : public std::exception {
public:
    enum class Kind { modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };
    static MultilingualG2PError modelLoadFailed(std::string message) { return {Kind::modelLoadFailed, std::move(message)}; }
    static MultilingualG2PError encoderPredictionFailed() { return {Kind::encoderPredictionFailed, {}}; }
    static MultilingualG2PError decoderPredictionFailed() { return {Kind::decoderPredictionFailed, {}}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    MultilingualG2PError(Kind kind, std::string message);
    Kind kind_;
    std::string description_;
};

class MultilingualG2PModel {
public:
    static constexpr int32_t padTokenId = 0;
    static constexpr int32_t eosTokenId = 1;
    static constexpr int32_t byteOffset = 3;
    static constexpr int maxDecodeSteps = 128;

    static MultilingualG2PModel& shared();
    /// A model of its own (the shared one is what engines use).
    MultilingualG2PModel();
    ~MultilingualG2PModel();
    MultilingualG2PModel(const MultilingualG2PModel&) = delete;
    MultilingualG2PModel& operator=(const MultilingualG2PModel&) = delete;

    /// The characters of the predicted phoneme text without white space, or none when the model
    /// has no answer. A load failure while the environment holds "CI" gives none after a warning;
    /// otherwise it is thrown (modelLoadFailed for a missing file, the model runtime's error), as
    /// are encoderPredictionFailed and decoderPredictionFailed.
    std::optional<std::vector<std::string>> phonemize(std::string_view word, MultilingualG2PLanguage language);
    /// Loads both models now unless they are loaded.
    void ensureModelsAvailable();

private:
    void loadIfNeeded();

    daxel::FifoMutex mutex_;
    AppLogger logger_;
    std::shared_ptr<MLModel> encoder_;
    std::shared_ptr<MLModel> decoder_;
};

}  // namespace teglo
