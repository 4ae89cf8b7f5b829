#pragma once
// Corrects a finished transcript towards a custom vocabulary: a CTC keyword spotter over the
// same audio tells which terms were spoken, how well and when; the best detection of each term
// then replaces the most similar run of transcript words, or is inserted at the word position
// matching its time in the audio.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcTokenizer.hpp"

namespace teglo {

class CanaryKeywordBooster {
public:
    struct Result {
        std::string text;
        /// The kept terms' texts, sorted.
        std::vector<std::string> detected;
        /// The terms put into the text, in the order applied.
        std::vector<std::string> applied;
        bool operator==(const Result&) const = default;
    };

    static constexpr int64_t blankId = 1024;
    static constexpr float defaultMaxSimilarity = 0.97f;

    CanaryKeywordBooster(CtcKeywordSpotter spotter, std::shared_ptr<const CtcTokenizer> tokenizer, float minScore, float minSimilarity,
                         float maxSimilarity, bool insertOnMiss, float insertScoreFloor)
        : spotter_(std::move(spotter)),
          tokenizer_(std::move(tokenizer)),
          minScore_(minScore),
          minSimilarity_(minSimilarity),
          maxSimilarity_(maxSimilarity),
          insertOnMiss_(insertOnMiss),
          insertScoreFloor_(insertScoreFloor) {}

    /// Over the 110M CTC models (downloaded when missing) and their tokenizer; their errors pass through.
    static CanaryKeywordBooster load(float minScore, float minSimilarity, bool insertOnMiss, float insertScoreFloor);

    /// Spots the vocabulary in the 16 kHz mono samples and corrects the transcript; the
    /// spotter's errors pass through.
    Result boost(const std::string& transcript, const std::vector<float>& audioSamples, const CustomVocabularyContext& vocabulary) const;

    /// The correction from detections already made over `sampleCount` samples.
    Result apply(const std::string& transcript, size_t sampleCount, const std::vector<CtcKeywordSpotter::KeywordDetection>& detections) const;

    /// The vocabulary with the CTC ids of every term that has none spelled by the tokenizer.
    CustomVocabularyContext tokenized(const CustomVocabularyContext& vocabulary) const;

    /// A run of words as compared with a term: lower-cased, punctuation removed.
    static std::string normalize(std::string_view words);

    const CtcKeywordSpotter& spotter() const { return spotter_; }
    const std::shared_ptr<const CtcTokenizer>& tokenizer() const { return tokenizer_; }
    float minScore() const { return minScore_; }
    float minSimilarity() const { return minSimilarity_; }
    float maxSimilarity() const { return maxSimilarity_; }
    bool insertOnMiss() const { return insertOnMiss_; }
    float insertScoreFloor() const { return insertScoreFloor_; }

private:
    CtcKeywordSpotter spotter_;
    std::shared_ptr<const CtcTokenizer> tokenizer_;
    float minScore_;
    float minSimilarity_;
    float maxSimilarity_;
    bool insertOnMiss_;
    float insertScoreFloor_;
};

}  // namespace teglo
