#pragma once
// Turns CTC output into text: token ids through the vocabulary, the best id per frame, or a
// prefix beam search that may weigh whole words with an n-gram model.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CTC/ARPALanguageModel.hpp"

namespace teglo {

class MLMultiArray;

using CtcVocabulary = std::unordered_map<int, std::string>;

/// One hypothesis of the beam search.
struct CtcBeam {
    std::vector<int> prefix;              ///< Collapsed ids emitted so far.
    float pBlank = 0;                     ///< Alignments of `prefix` ending in a blank frame.
    float pNonBlank = 0;                  ///< Alignments ending in its last token.
    float lmScore = 0;                    ///< Weighted word scores and bonuses earned so far.
    std::vector<std::string> wordPieces;  ///< Pieces of the word in progress.
    std::optional<std::string> prevWord;  ///< The last completed word.

    float totalAcoustic() const;
    float total() const { return totalAcoustic() + lmScore; }
    std::optional<int> lastToken() const {
        return prefix.empty() ? std::nullopt : std::optional<int>(prefix.back());
    }
};

/// log(exp(a) + exp(b)), exact when either side is −∞.
float logAddExp(float a, float b);

/// The ids' pieces joined, "▁" as spaces, horizontal white space trimmed at both ends.
std::string decodeCtcTokenIds(const std::vector<int>& ids, const CtcVocabulary& vocabulary);

std::string ctcGreedyDecode(const std::vector<std::vector<float>>& logProbs, const CtcVocabulary& vocabulary,
                            int blankId);
/// Reads a [1, T, V] float32 array in place, row-major from its data pointer.
std::string ctcGreedyDecode(const MLMultiArray& logProbs, const CtcVocabulary& vocabulary, int blankId);

std::string ctcBeamSearch(const std::vector<std::vector<float>>& logProbs, const CtcVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight, float wordBonus, int blankId,
                          int tokenCandidates);
std::string ctcBeamSearch(const MLMultiArray& logProbs, const CtcVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight, float wordBonus, int blankId,
                          int tokenCandidates);

/// The beams left after the last frame and the final word scoring, best first.
std::vector<CtcBeam> ctcBeamSearchBeams(const std::vector<std::vector<float>>& logProbs,
                                        const CtcVocabulary& vocabulary, const ARPALanguageModel* lm, int beamWidth,
                                        float lmWeight, float wordBonus, int blankId, int tokenCandidates);

}  // namespace teglo
