#pragma once
// Turning decoded tokens into what a transcript reports: one confidence figure, token timings
// in seconds, and the removal of tokens that repeat the end of the previous window.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo::AsrTokenProcessing {

float calculateConfidence(int64_t tokenCount, bool isEmpty, const std::vector<float>& tokenConfidences,
                          const AppLogger& logger);

/// Timings sorted by frame; the emission delay comes from "TDT_EMISSION_DELAY_FRAMES" (default 1).
std::vector<TokenTiming> createTokenTimings(const std::vector<int64_t>& tokenIds, const std::vector<int64_t>& timestamps,
                                            const std::vector<float>& confidences,
                                            const std::vector<int64_t>& tokenDurations,
                                            const std::unordered_map<int, std::string>& vocabulary);

struct Deduplication {
    std::vector<int64_t> deduped;
    int64_t removedCount = 0;
    bool operator==(const Deduplication&) const = default;
};

Deduplication removeDuplicateTokenSequence(const std::vector<int64_t>& previous, const std::vector<int64_t>& current,
                                           int64_t maxOverlap, const std::optional<std::vector<int64_t>>& previousTimestamps,
                                           const std::optional<std::vector<int64_t>>& currentTimestamps,
                                           int64_t frameTolerance, const std::optional<std::set<int>>& punctuationTokens,
                                           int64_t boundarySearchFrames, const AppLogger& logger);

}  // namespace teglo::AsrTokenProcessing
