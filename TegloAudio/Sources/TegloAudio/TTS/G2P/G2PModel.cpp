#include "TegloAudio/TTS/G2P/G2PModel.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/TTS/G2P/G2PDecoding.hpp"
#include "TegloAudio/TTS/Shared/TtsTypes.hpp"
#include "TegloPlatform/Files/FileManager.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

using daxel::JSONValue;
using G2PDecoding::int32Row;

namespace {

G2PModel::G2PModelError invalidVocabulary() { return G2PModel::G2PModelError::vocabLoadFailed("invalid JSON structure"); }

std::optional<int32_t> int32Of(const JSONValue& value) {
    const auto integer = value.int64Value();
    if (!integer || *integer < std::numeric_limits<int32_t>::min() || *integer > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*integer);
}

/// A base-10 integer with an optional sign, nothing else around it.
std::optional<int64_t> parsedId(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// The chosen id at position n − 1; decoderPredictionFailed when the logits cannot be read for n.
int64_t chosenIndex(const MLMultiArray& logits, int64_t n) {
    const auto chosen = G2PDecoding::argmaxAtPosition(logits, n);
    if (!chosen) throw G2PModel::G2PModelError::decoderPredictionFailed();
    return *chosen;
}

}  // namespace

G2PModel::G2PModelError::G2PModelError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {
    switch (kind_) {
    case Kind::vocabLoadFailed: description_ = std::string("Failed to load G2P ") + ModelNames::G2P::vocabularyFile + ": " + message_; break;
    case Kind::modelLoadFailed: description_ = "Failed to load G2P CoreML model: " + message_; break;
    case Kind::encoderPredictionFailed: description_ = "G2P encoder prediction failed."; break;
    case Kind::decoderPredictionFailed: description_ = "G2P decoder prediction failed."; break;
    }
}

G2PModel& G2PModel::shared() {
    static G2PModel model;
    return model;
}

G2PModel::G2PModel() : logger_("vir.erorodorav.izi", "G2PModel") {}
G2PModel::~G2PModel() = default;

void G2PModel::loadIfNeeded() {
    std::lock_guard lock(mutex_);
    loadIfNeededLocked();
}

bool G2PModel::hasVocabulary() {
    std::lock_guard lock(mutex_);
    return graphemeToId_.has_value();
}

std::optional<std::vector<std::string>> G2PModel::phonemize(std::string_view word) {
    std::lock_guard lock(mutex_);
    return phonemizeLocked(word);
}

void G2PModel::loadIfNeededLocked() {
    if (graphemeToId_ && encoder_ && decoder_) return;
    const auto folder = TtsCacheDirectory::ensure() / "Models" / "kokoro";
    const auto vocabularyFile = folder / ModelNames::G2P::vocabularyFile;
    if (!FileManager::fileExists(vocabularyFile))
        throw G2PModelError::vocabLoadFailed(std::string(ModelNames::G2P::vocabularyFile) + " not found at " + vocabularyFile.string());
    const JSONValue top = JSONValue::parse(FileManager::contents(vocabularyFile));
    const auto* graphemes = top.isObject() ? top.find("grapheme_to_id") : nullptr;
    const auto* phonemes = top.isObject() ? top.find("id_to_phoneme") : nullptr;
    if (graphemes == nullptr || !graphemes->isObject() || phonemes == nullptr || !phonemes->isObject()) throw invalidVocabulary();

    std::unordered_map<std::string, int32_t> graphemeToId;
    for (const auto& [key, value] : *graphemes->objectValue()) {
        if (!value.int64Value()) throw invalidVocabulary();
        // Ids that cannot be fed to the encoder make the whole vocabulary unusable.
        const auto id = int32Of(value);
        if (!id) throw invalidVocabulary();
        if (daxel::Text::graphemeCount(key) == 1) graphemeToId[key] = *id;
    }
    std::unordered_map<int64_t, std::string> idToPhoneme;
    for (const auto& [key, value] : *phonemes->objectValue()) {
        const auto* phoneme = value.stringValue();
        if (phoneme == nullptr) throw invalidVocabulary();
        if (const auto id = parsedId(key)) idToPhoneme[*id] = *phoneme;
    }
    std::optional<int32_t> tokenIds[3];
    const char* tokenKeys[3] = {"bos_token_id", "eos_token_id", "unk_token_id"};
    for (int i = 0; i < 3; ++i) {
        const auto* value = top.find(tokenKeys[i]);
        if (value == nullptr || !value->int64Value()) continue;  // absent or another type: ignored
        tokenIds[i] = int32Of(*value);
        if (!tokenIds[i]) throw invalidVocabulary();
    }
    graphemeToId_ = std::move(graphemeToId);
    idToPhoneme_ = std::move(idToPhoneme);
    if (tokenIds[0]) bosTokenId_ = *tokenIds[0];
    if (tokenIds[1]) eosTokenId_ = *tokenIds[1];
    if (tokenIds[2]) unkTokenId_ = *tokenIds[2];
    logger_.info("Loaded G2P vocab (" + std::to_string(graphemeToId_->size()) + " graphemes, " +
                 std::to_string(idToPhoneme_->size()) + " phonemes)");

    for (const char* name : {ModelNames::G2P::encoderFile, ModelNames::G2P::decoderFile}) {
        const auto bundle = folder / name;
        if (!FileManager::fileExists(bundle)) throw G2PModelError::modelLoadFailed(std::string(name) + " not found at " + bundle.string());
    }
    const MLModelConfiguration configuration{MLComputeUnits::cpuOnly, false};
    encoder_ = MLModel::load(folder / ModelNames::G2P::encoderFile, configuration);
    decoder_ = MLModel::load(folder / ModelNames::G2P::decoderFile, configuration);
    logger_.info("Loaded G2P CoreML models");
}

std::optional<std::vector<std::string>> G2PModel::phonemizeLocked(std::string_view word) {
    try {
        loadIfNeededLocked();
    } catch (...) {
        if (std::getenv("CI") == nullptr) throw;
        logger_.warning("G2P unavailable in CI, returning nil for word: " + std::string(word));
        return std::nullopt;
    }
    if (!graphemeToId_ || !idToPhoneme_ || !encoder_ || !decoder_) return std::nullopt;

    std::vector<int32_t> inputIds{bosTokenId_};
    for (const auto grapheme : daxel::Text::graphemes(word)) {
        const auto found = graphemeToId_->find(std::string(grapheme));
        inputIds.push_back(found == graphemeToId_->end() ? unkTokenId_ : found->second);
    }
    inputIds.push_back(eosTokenId_);

    const MLDictionaryFeatureProvider encoderInput(MLArrayMap{{"input_ids", int32Row(inputIds)}});
    std::shared_ptr<MLMultiArray> hiddenStates;
    try {
        const auto encoded = encoder_->prediction(encoderInput);
        hiddenStates = encoded ? encoded->multiArray("encoder_hidden_states") : nullptr;
    } catch (...) {
        throw G2PModelError::encoderPredictionFailed();
    }
    if (!hiddenStates) throw G2PModelError::encoderPredictionFailed();

    std::vector<int32_t> sequence{bosTokenId_};
    for (int step = 0; step < maxDecodingSteps; ++step) {
        const auto n = static_cast<int64_t>(sequence.size());
        std::vector<int32_t> positions(sequence.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int32_t>(i + 2);
        auto mask = MLMultiArray::make({1, n, n}, MLMultiArrayDataType::float32);
        for (int64_t r = 0; r < n; ++r)
            for (int64_t c = 0; c < n; ++c) (*mask)[r * n + c] = c > r ? -10000.0 : 0.0;
        const MLDictionaryFeatureProvider decoderInput(MLArrayMap{{"decoder_input_ids", int32Row(sequence)},
                                                                  {"position_ids", int32Row(positions)},
                                                                  {"causal_mask", mask},
                                                                  {"encoder_hidden_states", hiddenStates}});
        std::shared_ptr<MLMultiArray> logits;
        try {
            const auto decoded = decoder_->prediction(decoderInput);
            logits = decoded ? decoded->multiArray("logits") : nullptr;
        } catch (...) {
            throw G2PModelError::decoderPredictionFailed();
        }
        if (!logits) throw G2PModelError::decoderPredictionFailed();
        const int64_t chosen = chosenIndex(*logits, n);
        if (chosen == eosTokenId_) break;
        sequence.push_back(static_cast<int32_t>(chosen));
    }

    std::vector<std::string> phonemes;
    for (const int32_t id : sequence) {
        if (id == 0 || id == bosTokenId_ || id == eosTokenId_ || id == unkTokenId_) continue;
        if (const auto found = idToPhoneme_->find(id); found != idToPhoneme_->end()) phonemes.push_back(found->second);
    }
    if (phonemes.empty()) return std::nullopt;
    return phonemes;
}

}  // namespace teglo
