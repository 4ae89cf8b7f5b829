#include "TegloAudio/TTS/Chatterbox/Pipeline/ChatterboxAlignmentAnalyzer.hpp"

#include <algorithm>

namespace teglo {

void ChatterboxAlignmentAnalyzer::step(std::span<float> logits, const std::vector<std::vector<float>>& alignRows,
                                       std::optional<int32_t> nextToken) {
    const int64_t s = textEnd - textStart;
    const auto width = static_cast<std::size_t>(std::max<int64_t>(s, 0));
    for (const auto& row : alignRows) {
        std::vector<float> chunk(width, 0.0f);
        const auto from = static_cast<std::size_t>(std::max<int64_t>(textStart, 0));
        const std::size_t to = std::min(row.size(), static_cast<std::size_t>(std::max<int64_t>(textEnd, 0)));
        for (std::size_t k = from; k < to && k - from < width; ++k) chunk[k - from] = row[k];
        for (int64_t k = currFramePos + 1; k < s; ++k) chunk[static_cast<std::size_t>(k)] = 0.0f;
        alignment.push_back(std::move(chunk));
    }

    // Position: the first largest entry of the newest row; a jump outside (−4, 7) is ignored.
    int64_t cur = 0;
    if (!alignment.empty() && width > 0) {
        const auto& last = alignment.back();
        bool found = false;
        float best = 0;
        for (std::size_t k = 0; k < last.size(); ++k) {
            if (last[k] != last[k]) continue;  // NaN
            if (!found || last[k] > best) best = last[k], cur = static_cast<int64_t>(k), found = true;
        }
    }
    const int64_t jump = cur - textPosition;
    if (jump > -4 && jump < 7) textPosition = cur;

    if (!complete) complete = textPosition >= s - 3;
    if (complete && !completedAt) completedAt = static_cast<int64_t>(alignment.size());

    bool longTail = false, repetition = false;
    if (complete) {
        const std::size_t tail = std::min<std::size_t>(3, width);
        std::vector<float> tailSums(tail, 0.0f);
        float earlierMaxima = 0;
        for (auto r = static_cast<std::size_t>(*completedAt); r < alignment.size(); ++r) {
            const auto& row = alignment[r];
            for (std::size_t t = 0; t < tail; ++t) tailSums[t] += row[width - tail + t];
            if (s > 5) {
                float m = 0;
                for (std::size_t k = 0; k < width - 5; ++k) m = std::max(m, row[k]);
                earlierMaxima += m;
            }
        }
        for (float sum : tailSums) longTail = longTail || sum >= 5;
        repetition = s > 5 && earlierMaxima > 5;
    }

    if (nextToken) {
        generatedTokens.push_back(*nextToken);
        if (generatedTokens.size() > 8) generatedTokens.erase(generatedTokens.begin());
    }
    const std::size_t n = generatedTokens.size();
    const bool tokenRepetition = n >= 3 && generatedTokens[n - 1] == generatedTokens[n - 2];

    const bool hasEos = eosIndex >= 0 && static_cast<std::size_t>(eosIndex) < logits.size();
    if (hasEos && s > 5 && cur < s - 3) logits[static_cast<std::size_t>(eosIndex)] = -32768.0f;
    if (longTail || repetition || tokenRepetition) {
        std::fill(logits.begin(), logits.end(), -32768.0f);
        if (hasEos) logits[static_cast<std::size_t>(eosIndex)] = 32768.0f;
    }
    ++currFramePos;
}

}  // namespace teglo
