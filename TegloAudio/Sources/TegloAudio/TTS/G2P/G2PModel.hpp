#pragma once
// The English neural grapheme-to-phoneme model: a small encoder-decoder pair that spells a word
// the lexicon does not know, one phoneme token at a time by greedy search. One process-wide
// instance serves every engine; loading and each whole word run one at a time, in arrival order.
// The vocabulary ("g2p_vocab.json") and the compiled models ("G2PEncoder.mlmodelc",
// "G2PDecoder.mlmodelc") live in the synthesis cache's "Models/kokoro" folder.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

class MLModel;

class G2PModel {
public:
    class G2PModelError : public std::exception {
    public:
        enum class Kind { vocabLoadFailed, modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };
        static G2PModelError vocabLoadFailed(std::string message) { return {Kind::vocabLoadFailed, std::move(message)}; }
        static G2PModelError modelLoadFailed(std::string message) { return {Kind::modelLoadFailed, std::move(message)}; }
        static G2PModelError encoderPredictionFailed() { return {Kind::encoderPredictionFailed, {}}; }
        static G2PModelError decoderPredictionFailed() { return {Kind::decoderPredictionFailed, {}}; }

        Kind kind() const noexcept { return kind_; }
        const std::string& message() const noexcept { return message_; }
        const std::string& errorDescription() const noexcept { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        G2PModelError(Kind kind, std::string message);
        Kind kind_;
        std::string message_;
        std::string description_;
    };

    /// Decoding stops after this many emitted tokens even without the end token.
    static constexpr int maxDecodingSteps = 64;

    static G2PModel& shared();
    /// A model of its own (the shared one is what engines use).
    G2PModel();
    ~G2PModel();
    G2PModel(const G2PModel&) = delete;
    G2PModel& operator=(const G2PModel&) = delete;

    /// Loads the vocabulary, then the encoder, then the decoder, unless all three are there. What
    /// loaded before a failure stays. Throws G2PModelError (a missing file, a vocabulary of the
    /// wrong shape or with an id outside 32 bits), or the read, JSON or model runtime error.
    void loadIfNeeded();
    /// The phoneme tokens of the word, none when the model has no answer. A load failure while
    /// the environment holds "CI" gives none after a warning; otherwise it is thrown, as are
    /// encoderPredictionFailed and decoderPredictionFailed.
    std::optional<std::vector<std::string>> phonemize(std::string_view word);

    /// Whether the vocabulary is held (it stays after a failed model load).
    bool hasVocabulary();

private:
    void loadIfNeededLocked();
    std::optional<std::vector<std::string>> phonemizeLocked(std::string_view word);

    daxel::FifoMutex mutex_;
    AppLogger logger_;
    std::optional<std::unordered_map<std::string, int32_t>> graphemeToId_;
    std::optional<std::unordered_map<int64_t, std::string>> idToPhoneme_;
    int32_t bosTokenId_ = 1;
    int32_t eosTokenId_ = 2;
    int32_t unkTokenId_ = 3;
    std::shared_ptr<MLModel> encoder_;
    std::shared_ptr<MLModel> decoder_;
};

}  // namespace teglo
