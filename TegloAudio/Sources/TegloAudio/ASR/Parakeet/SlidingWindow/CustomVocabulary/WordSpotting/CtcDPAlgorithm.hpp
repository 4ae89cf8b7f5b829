#pragma once
// Finds where a keyword (CTC token ids, -1 a wildcard) was spoken in per-frame CTC
// log-probabilities: a CTC forward pass whose start is free, keeping per frame and keyword
// prefix the best score, where that path began and one past its last non-blank frame.

#include <cstdint>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/ContextBiasingConstants.hpp"

namespace teglo::CtcDPAlgorithm {

using LogProbs = std::vector<std::vector<float>>;

/// The id that matches any frame at no cost.
inline constexpr int wildcardTokenId = static_cast<int>(ContextBiasingConstants::wildcardTokenId);

struct Tables {
    std::vector<std::vector<float>> dp;        ///< (T + 1) × (N + 1) best scores.
    std::vector<std::vector<int>> backtrack;   ///< Frame of the path's first keyword symbol.
    std::vector<std::vector<int>> lastMatch;   ///< One past the path's last non-blank frame.
};

struct Detection {
    float score = 0;
    int startFrame = 0;
    int endFrame = 0;
    bool operator==(const Detection&) const = default;
};

Tables fillDPTable(const LogProbs& logProbs, const std::vector<int>& keywordTokens, int blankId);

/// Every local peak of the keyword's score (normalised per non-wildcard token) at or above
/// `minScore`; the best row alone when there is no such peak and it reaches `minScore`.
std::vector<Detection> ctcWordSpotMultiple(const LogProbs& logProbs, const std::vector<int>& keywordTokens,
                                           float minScore, bool mergeOverlap, int blankId);

/// Detections ordered by start; one that starts at or before the previous one's end joins it,
/// keeping the higher score's start (the earlier on equal scores) and the later end.
std::vector<Detection> mergeOverlapping(std::vector<Detection> detections);

int nonWildcardCount(const std::vector<int>& keywordTokens);

}  // namespace teglo::CtcDPAlgorithm
