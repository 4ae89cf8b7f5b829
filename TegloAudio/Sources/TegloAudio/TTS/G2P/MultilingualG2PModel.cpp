#include "TegloAudio/TTS/G2P/MultilingualG2PModel.hpp"

#include <cstdlib>
#include <mutex>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/G2P/G2PDecoding.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

namespace {

struct LanguageRow {
    MultilingualG2PLanguage language;
    std::string_view code;
    std::string_view voicePrefixes[2];
};

constexpr LanguageRow languageRows[] = {
    {MultilingualG2PLanguage::americanEnglish, "eng-us", {"af", "am"}},
    {MultilingualG2PLanguage::britishEnglish, "eng-uk", {"bf", "bm"}},
    {MultilingualG2PLanguage::spanish, "spa", {"ef", "em"}},
    {MultilingualG2PLanguage::french, "fra", {"ff", "fm"}},
    {MultilingualG2PLanguage::hindi, "hin", {"hf", "hm"}},
    {MultilingualG2PLanguage::italian, "ita", {"if", "im"}},
    {MultilingualG2PLanguage::japanese, "jpn", {"jf", "jm"}},
    {MultilingualG2PLanguage::brazilianPortuguese, "por-bz", {"pf", "pm"}},
    {MultilingualG2PLanguage::mandarinChinese, "cmn", {"zf", "zm"}},
};

}  // namespace

namespace MultilingualG2PLanguages {

const std::array<MultilingualG2PLanguage, 9>& allCases() {
    static const std::array<MultilingualG2PLanguage, 9> cases = [] {
        std::array<MultilingualG2PLanguage, 9> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = languageRows[i].language;
        return out;
    }();
    return cases;
}

std::string_view charsiuCode(MultilingualG2PLanguage language) {
    for (const LanguageRow& row : languageRows) {
        if (row.language == language) return row.code;
    }
    return {};
}

std::optional<MultilingualG2PLanguage> fromRawValue(std::string_view raw) {
    for (const LanguageRow& row : languageRows) {
        if (row.code == raw) return row.language;
    }
    return std::nullopt;
}

std::string prefix(MultilingualG2PLanguage language) { return "<" + std::string(charsiuCode(language)) + ">: "; }

std::optional<MultilingualG2PLanguage> fromKokoroVoice(std::string_view voice) {
    const std::vector<std::string_view> characters = daxel::Text::graphemes(voice);
    if (characters.size() < 2) return std::nullopt;
    const std::string head = std::string(characters[0]) + std::string(characters[1]);
    for (const LanguageRow& row : languageRows) {
        if (row.voicePrefixes[0] == head || row.voicePrefixes[1] == head) return row.language;
    }
    return std::nullopt;
}

}  // namespace MultilingualG2PLanguages

MultilingualG2PError::MultilingualG2PError(Kind kind, std::string message) : kind_(kind) {
    switch (kind_) {
    case Kind::modelLoadFailed: description_ = "Failed to load multilingual G2P CoreML model: " + message; break;
    case Kind::encoderPredictionFailed: description_ = "Multilingual G2P encoder prediction failed."; break;
    case Kind::decoderPredictionFailed: description_ = "Multilingual G2P decoder prediction failed."; break;
    }
}

MultilingualG2PModel& MultilingualG2PModel::shared() {
    static MultilingualG2PModel model;
    return model;
}

MultilingualG2PModel::MultilingualG2PModel() : logger_("vir.erorodorav.izi", "MultilingualG2PModel") {}
MultilingualG2PModel::~MultilingualG2PModel() = default;

void MultilingualG2PModel::ensureModelsAvailable() {
    std::lock_guard lock(mutex_);
    loadIfNeeded();
}

void MultilingualG2PModel::loadIfNeeded() {
    if (encoder_ && decoder_) return;
    const auto folder = TtsCacheDirectory::ensure() / "Models" / "kokoro";
    for (const char* name : {ModelNames::MultilingualG2P::encoderFile, ModelNames::MultilingualG2P::decoderFile}) {
        const auto bundle = folder / name;
        if (!FileManager::fileExists(bundle))
            throw MultilingualG2PError::modelLoadFailed(std::string(name) + " not found at " + bundle.string());
    }
    const MLModelConfiguration configuration{MLComputeUnits::cpuOnly, false};
    encoder_ = MLModel::load(folder / ModelNames::MultilingualG2P::encoderFile, configuration);
    decoder_ = MLModel::load(folder / ModelNames::MultilingualG2P::decoderFile, configuration);
    logger_.info("Loaded multilingual G2P CoreML models from " + folder.string());
}

std::optional<std::vector<std::string>> MultilingualG2PModel::phonemize(std::string_view word,
                                                                        MultilingualG2PLanguage language) {
    std::lock_guard lock(mutex_);
    try {
        loadIfNeeded();
    } catch (...) {
        if (std::getenv("CI") == nullptr) throw;
        logger_.warning("Multilingual G2P unavailable in CI, returning nil for word: " + std::string(word));
        return std::nullopt;
    }
    if (!encoder_ || !decoder_) return std::nullopt;

    const std::string input = MultilingualG2PLanguages::prefix(language) + std::string(word);
    std::vector<int32_t> ids;
    ids.reserve(input.size());
    for (const char byte : input) ids.push_back(static_cast<int32_t>(static_cast<unsigned char>(byte)) + byteOffset);
    const auto mask = G2PDecoding::int32Row(std::vector<int32_t>(ids.size(), 1));
    std::shared_ptr<MLMultiArray> hiddenStates;
    try {
        const auto encoded = encoder_->prediction(
            MLDictionaryFeatureProvider(MLArrayMap{{"input_ids", G2PDecoding::int32Row(ids)}, {"attention_mask", mask}}));
        hiddenStates = encoded ? encoded->multiArray("last_hidden_state") : nullptr;
    } catch (...) {
        throw MultilingualG2PError::encoderPredictionFailed();
    }
    if (!hiddenStates) throw MultilingualG2PError::encoderPredictionFailed();

    std::vector<int32_t> tokens{padTokenId};
    for (int step = 0; step < maxDecodeSteps; ++step) {
        std::shared_ptr<MLMultiArray> logits;
        try {
            const auto decoded = decoder_->prediction(MLDictionaryFeatureProvider(
                MLArrayMap{{"decoder_input_ids", G2PDecoding::int32Row(tokens)},
                           {"encoder_hidden_states", hiddenStates},
                           {"encoder_attention_mask", mask}}));
            logits = decoded ? decoded->multiArray("logits") : nullptr;
        } catch (...) {
            throw MultilingualG2PError::decoderPredictionFailed();
        }
        if (!logits) throw MultilingualG2PError::decoderPredictionFailed();
        const auto chosen = G2PDecoding::argmaxAtPosition(*logits, static_cast<int64_t>(tokens.size()));
        if (!chosen) throw MultilingualG2PError::decoderPredictionFailed();
        if (*chosen == eosTokenId) break;
        tokens.push_back(static_cast<int32_t>(*chosen));
    }

    std::string bytes;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i] >= byteOffset && tokens[i] <= 255 + byteOffset) bytes += static_cast<char>(tokens[i] - byteOffset);
    }
    if (bytes.empty() || !daxel::Text::isValidUTF8(bytes)) return std::nullopt;
    std::vector<std::string> characters;
    for (const std::string_view character : daxel::Text::graphemes(bytes)) {
        if (!daxel::Text::trimmingSpacesAndTabs(character).empty()) characters.emplace_back(character);
    }
    return characters;
}

}  // namespace teglo
