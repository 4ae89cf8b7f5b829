#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcDPAlgorithm.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace teglo::CtcDPAlgorithm {
namespace {

constexpr float NEG = std::numeric_limits<float>::lowest();
constexpr float HALF_NEG = NEG / 2;

enum class Kind { token, blank, wildcard };
struct Symbol {
    Kind kind;
    int id = 0;
};

bool skipAllowed(const Symbol& into, const Symbol& twoBack) {
    switch (into.kind) {
        case Kind::token: return twoBack.kind == Kind::wildcard || (twoBack.kind == Kind::token && twoBack.id != into.id);
        case Kind::wildcard: return twoBack.kind != Kind::wildcard;
        case Kind::blank: return false;
    }
    return false;
}

}  // namespace

int nonWildcardCount(const std::vector<int>& keywordTokens) {
    return static_cast<int>(std::count_if(keywordTokens.begin(), keywordTokens.end(),
                                          [](int id) { return id != wildcardTokenId; }));
}

namespace {

/// The free-start forward pass, row after row, keeping only the previous row of states; `onRow`
/// sees each row r (0...T) as the alpha, path-start and last-emission values of its S states.
template <class OnRow>
void forwardRows(const LogProbs& logProbs, const std::vector<int>& keywordTokens, int blankId, OnRow&& onRow) {
    const size_t T = logProbs.size();
    const size_t N = keywordTokens.size();
    const size_t S = 2 * N + 1;
    std::vector<Symbol> expanded(S, Symbol{Kind::blank});
    for (size_t j = 0; j < N; ++j) {
        const int id = keywordTokens[j];
        expanded[2 * j + 1] = id == wildcardTokenId ? Symbol{Kind::wildcard} : Symbol{Kind::token, id};
    }
    std::vector<uint8_t> skips(S, 0);
    for (size_t s = 2; s < S; ++s) skips[s] = skipAllowed(expanded[s], expanded[s - 2]) ? 1 : 0;

    std::vector<float> alpha(S, NEG), nextAlpha(S, NEG);
    std::vector<int> pathStart(S, 0), nextStart(S, 0);
    std::vector<int> lastEmission(S, 0), nextLast(S, 0);
    alpha[0] = 0;
    onRow(size_t{0}, alpha, pathStart, lastEmission);
    for (size_t r = 1; r <= T; ++r) {
        const auto& frame = logProbs[r - 1];
        const auto V = static_cast<int64_t>(frame.size());
        const float blankScore = blankId >= 0 && blankId < V ? frame[static_cast<size_t>(blankId)] : 0;
        nextAlpha[0] = 0;
        nextStart[0] = static_cast<int>(r);
        nextLast[0] = 0;
        for (size_t s = 1; s < S; ++s) {
            const Symbol& sym = expanded[s];
            float emission = 0;
            if (sym.kind == Kind::token) emission = sym.id >= 0 && sym.id < V ? frame[static_cast<size_t>(sym.id)] : NEG;
            else if (sym.kind == Kind::blank) emission = blankScore;

            const float stay = alpha[s];
            const float advance = alpha[s - 1];
            const float skip = skips[s] ? alpha[s - 2] : NEG;
            size_t from;
            bool advanced = false;
            if (stay >= advance) {
                from = skip > stay ? s - 2 : s;
            } else {
                from = skip > advance ? s - 2 : s - 1;
                advanced = from == s - 1;
            }
            const float chosen = alpha[from];
            if (chosen <= HALF_NEG) {
                nextAlpha[s] = NEG;
                nextStart[s] = 0;
                nextLast[s] = 0;
                continue;
            }
            nextAlpha[s] = emission + chosen;
            nextStart[s] = advanced && s == 1 ? static_cast<int>(r - 1) : pathStart[from];
            nextLast[s] = sym.kind == Kind::blank ? lastEmission[from] : static_cast<int>(r);
        }
        alpha.swap(nextAlpha);
        pathStart.swap(nextStart);
        lastEmission.swap(nextLast);
        onRow(r, alpha, pathStart, lastEmission);
    }
}

}  // namespace

Tables fillDPTable(const LogProbs& logProbs, const std::vector<int>& keywordTokens, int blankId) {
    const size_t T = logProbs.size();
    const size_t N = keywordTokens.size();
    Tables out;
    out.dp.assign(T + 1, std::vector<float>(N + 1, NEG));
    for (auto& row : out.dp) row[0] = 0;
    out.backtrack.assign(T + 1, std::vector<int>(N + 1, 0));
    out.lastMatch.assign(T + 1, std::vector<int>(N + 1, 0));
    if (N == 0) return out;
    forwardRows(logProbs, keywordTokens, blankId,
                [&](size_t r, const std::vector<float>& alpha, const std::vector<int>& start,
                    const std::vector<int>& last) {
                    for (size_t j = 1; j <= N; ++j) {
                        const size_t state = alpha[2 * j - 1] >= alpha[2 * j] ? 2 * j - 1 : 2 * j;
                        out.dp[r][j] = alpha[state];
                        out.backtrack[r][j] = start[state];
                        out.lastMatch[r][j] = last[state];
                    }
                });
    return out;
}

std::vector<Detection> mergeOverlapping(std::vector<Detection> found) {
    std::stable_sort(found.begin(), found.end(),
                     [](const Detection& a, const Detection& b) { return a.startFrame < b.startFrame; });
    std::vector<Detection> merged;
    for (const Detection& current : found) {
        if (!merged.empty() && merged.back().endFrame >= current.startFrame) {
            const Detection last = merged.back();
            const Detection& winner = current.score > last.score ? current : last;
            merged.back() = Detection{winner.score, winner.startFrame, std::max(last.endFrame, current.endFrame)};
        } else {
            merged.push_back(current);
        }
    }
    return merged;
}

std::vector<Detection> ctcWordSpotMultiple(const LogProbs& logProbs, const std::vector<int>& keywordTokens,
                                           float minScore, bool mergeOverlap, int blankId) {
    const size_t T = logProbs.size();
    const size_t N = keywordTokens.size();
    if (N == 0 || T == 0 || T < N) return {};
    // Only the whole keyword's column is needed.
    std::vector<float> dpN(T + 1, NEG);
    std::vector<int> backN(T + 1, 0), lastN(T + 1, 0);
    forwardRows(logProbs, keywordTokens, blankId,
                [&](size_t r, const std::vector<float>& alpha, const std::vector<int>& start,
                    const std::vector<int>& last) {
                    const size_t state = alpha[2 * N - 1] >= alpha[2 * N] ? 2 * N - 1 : 2 * N;
                    dpN[r] = alpha[state];
                    backN[r] = start[state];
                    lastN[r] = last[state];
                });
    const int count = nonWildcardCount(keywordTokens);
    const float c = count == 0 ? 1.0f : static_cast<float>(count);
    const auto score = [&](size_t t) { return dpN[t] / c; };
    const auto detectionAt = [&](size_t t) { return Detection{score(t), backN[t], lastN[t]}; };

    std::vector<Detection> found;
    for (size_t t = N; t <= T; ++t) {
        const float here = score(t);
        const float previous = t > N ? score(t - 1) : NEG;
        const float next = t < T ? score(t + 1) : NEG;
        if (previous <= here && next < here && here >= minScore) found.push_back(detectionAt(t));
    }
    if (found.empty()) {
        size_t best = N;
        for (size_t t = N + 1; t <= T; ++t)
            if (score(t) > score(best)) best = t;
        if (score(best) >= minScore) found.push_back(detectionAt(best));
    }
    if (!mergeOverlap) return found;

    return mergeOverlapping(std::move(found));
}

}  // namespace teglo::CtcDPAlgorithm
