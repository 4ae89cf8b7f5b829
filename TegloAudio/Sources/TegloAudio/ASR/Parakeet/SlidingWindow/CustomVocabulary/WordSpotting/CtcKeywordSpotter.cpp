#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {
namespace {

constexpr float negInf = -std::numeric_limits<float>::infinity();
constexpr float ln2 = 0.6931472f;

std::vector<int> asInts(const std::vector<int64_t>& ids) {
    std::vector<int> out;
    out.reserve(ids.size());
    for (int64_t id : ids) out.push_back(static_cast<int>(id));
    return out;
}

/// The two rows averaged in the probability domain, over the shorter row's length.
std::vector<float> averaged(const std::vector<float>& a, const std::vector<float>& b) {
    const size_t n = std::min(a.size(), b.size());
    std::vector<float> out(n);
    for (size_t v = 0; v < n; ++v) {
        const float m = std::max(a[v], b[v]);
        out[v] = m == negInf ? negInf : m + std::log(std::exp(a[v] - m) + std::exp(b[v] - m)) - ln2;
    }
    return out;
}

}  // namespace

CtcKeywordSpotter::LogProbs CtcKeywordSpotter::applyLogSoftmax(const LogProbs& rawLogits, int64_t blankId,
                                                               float temperature, float blankBias) {
    LogProbs out = rawLogits;
    for (auto& row : out) {
        if (row.empty()) continue;
        if (temperature != 1.0f)
            for (float& v : row) v /= temperature;
        const float maxValue = *std::max_element(row.begin(), row.end());
        float sum = 0;
        for (float v : row) sum += std::exp(v - maxValue);
        const float logSum = std::log(sum);
        for (float& v : row) v = v - maxValue - logSum;
        if (blankBias != 0 && blankId >= 0 && blankId < static_cast<int64_t>(row.size()))
            row[static_cast<size_t>(blankId)] -= blankBias;
    }
    return out;
}

std::vector<std::pair<int64_t, int64_t>> CtcKeywordSpotter::windowRanges(int64_t sampleCount) {
    std::vector<std::pair<int64_t, int64_t>> ranges;
    const int64_t stride = maxModelSamples - chunkOverlapSamples;
    for (int64_t start = 0;; start += stride) {
        const int64_t end = std::min(start + maxModelSamples, sampleCount);
        ranges.emplace_back(start, end);
        if (end >= sampleCount) break;
    }
    return ranges;
}

int64_t CtcKeywordSpotter::keptFrameCount(int64_t totalFrames, int64_t samplesUsed) {
    if (samplesUsed >= maxModelSamples || totalFrames <= 0) return std::max<int64_t>(totalFrames, 0);
    const double samplesPerFrame = static_cast<double>(maxModelSamples) / static_cast<double>(totalFrames);
    const auto validFrames = static_cast<int64_t>(std::ceil(static_cast<double>(samplesUsed) / samplesPerFrame));
    return std::max<int64_t>(1, std::min(totalFrames, validFrames));
}

CtcKeywordSpotter::CtcLogProbResult CtcKeywordSpotter::joinWindows(const std::vector<CtcLogProbResult>& windows,
                                                                   int64_t sampleCount) {
    if (windows.empty() || !(windows.front().frameDuration > 0)) return {};
    const double frameDuration = windows.front().frameDuration;
    const auto overlapFrames = static_cast<int64_t>(
        std::floor((static_cast<double>(chunkOverlapSamples) / static_cast<double>(sampleRate)) / frameDuration));
    LogProbs joined = windows.front().logProbs;
    for (size_t w = 1; w < windows.size(); ++w) {
        const LogProbs& rows = windows[w].logProbs;
        if (rows.empty()) continue;
        const auto k = static_cast<size_t>(std::max<int64_t>(
            0, std::min({static_cast<int64_t>(rows.size()), static_cast<int64_t>(joined.size()), overlapFrames})));
        const size_t base = joined.size() - k;
        for (size_t i = 0; i < k; ++i) {
            auto& kept = joined[base + i];
            if (kept.empty() || rows[i].empty()) continue;
            kept = averaged(kept, rows[i]);
        }
        joined.insert(joined.end(), rows.begin() + static_cast<std::ptrdiff_t>(k), rows.end());
    }
    const auto frames = static_cast<int64_t>(joined.size());
    return {std::move(joined), frameDuration, frames, sampleCount};
}

float CtcKeywordSpotter::threshold(std::optional<float> minScore, size_t tokenCount) {
    namespace C = ContextBiasingConstants;
    if (!minScore) return C::defaultMinSpotterScore;
    const auto n = static_cast<int64_t>(tokenCount);
    if (n > C::baselineTokenCountForThreshold)
        return *minScore - static_cast<float>(n - C::baselineTokenCountForThreshold) * C::thresholdRelaxationPerToken;
    return *minScore;
}

CtcKeywordSpotter::SpotKeywordsResult CtcKeywordSpotter::spotKeywordsFromLogProbs(
    const LogProbs& logProbs, double frameDuration, const CustomVocabularyContext& customVocabulary,
    std::optional<float> minScore) const {
    if (logProbs.empty()) return {};
    SpotKeywordsResult result{{}, logProbs, frameDuration, static_cast<int64_t>(logProbs.size())};
    for (const auto& term : customVocabulary.terms()) {
        const auto characters = static_cast<int64_t>(daxel::Text::graphemeCount(term.text()));
        if (characters < customVocabulary.minTermLength()) {
            if (debugMode)
                logger_.debug("  Skipping '" + term.text() + "': too short (" + std::to_string(characters) + " < " +
                              std::to_string(customVocabulary.minTermLength()) + " chars)");
            continue;
        }
        const auto& ids = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!ids || ids->empty()) continue;
        const auto found = CtcDPAlgorithm::ctcWordSpotMultiple(logProbs, asInts(*ids), threshold(minScore, ids->size()),
                                                               true, static_cast<int>(blankId_));
        for (const auto& d : found)
            result.detections.push_back({term, d.score, result.totalFrames, d.startFrame, d.endFrame,
                                         frameDuration * d.startFrame, frameDuration * d.endFrame});
    }
    return result;
}

CtcKeywordSpotter::Constrained CtcKeywordSpotter::ctcWordSpotConstrained(const LogProbs& logProbs,
                                                                         const std::vector<int64_t>& keywordTokens,
                                                                         int64_t searchStartFrame,
                                                                         int64_t searchEndFrame) const {
    const int64_t lo = std::max<int64_t>(0, searchStartFrame);
    const int64_t hi = std::min<int64_t>(searchEndFrame, static_cast<int64_t>(logProbs.size()));
    if (keywordTokens.empty() || hi <= lo) return {negInf, lo, lo};
    const LogProbs slice(logProbs.begin() + lo, logProbs.begin() + hi);
    const size_t n = keywordTokens.size();
    if (slice.size() < n) return {negInf, lo, lo};
    const auto tokens = asInts(keywordTokens);
    const auto tables = CtcDPAlgorithm::fillDPTable(slice, tokens, static_cast<int>(blankId_));
    size_t best = n;
    for (size_t r = n + 1; r <= slice.size(); ++r)
        if (tables.dp[r][n] > tables.dp[best][n]) best = r;
    const int count = CtcDPAlgorithm::nonWildcardCount(tokens);
    const float score = count == 0 ? tables.dp[best][n] : tables.dp[best][n] / static_cast<float>(count);
    return {score, lo + tables.backtrack[best][n], lo + tables.lastMatch[best][n]};
}

}  // namespace teglo
