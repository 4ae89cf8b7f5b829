#pragma once
// Decides when Chatterbox speech generation may and must end. Before each sampling step it takes
// the step's attention rows (averaged over the alignment heads), keeps their text columns,
// estimates the text position being spoken, and edits the guided logits: the stop token is
// forbidden well before the end of a longer text and forced when the ending goes wrong.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace teglo {

struct ChatterboxAlignmentAnalyzer {
    int64_t textStart = 0;
    int64_t textEnd = 0;
    int64_t eosIndex = 0;
    std::vector<std::vector<float>> alignment;
    int64_t currFramePos = 0;
    int64_t textPosition = 0;
    bool complete = false;
    std::optional<int64_t> completedAt;
    std::vector<int32_t> generatedTokens;

    ChatterboxAlignmentAnalyzer(int64_t textStart, int64_t textEnd, int64_t eosIndex)
        : textStart(textStart), textEnd(textEnd), eosIndex(eosIndex) {}

    /// One step: `alignRows` are rows over the context positions (two at the first step, one
    /// afterwards), each at least `textStart` long; `nextToken` is the token entering the model.
    void step(std::span<float> logits, const std::vector<std::vector<float>>& alignRows, std::optional<int32_t> nextToken);
};

}  // namespace teglo
