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

Tables fillDPTable(const LogProbs& logProbs, const std::vector<int>& keywordTokens, int blankId) {
    const size_t T = logProbs.size();
    const size_t N = keywordTokens.size();
    Tables out;
    out.dp.assign(T + 1, std::vector<float>(N + 1, NEG));
    for (auto& row : out.dp) row[0] = 0;
    out.backtrack.assign(T + 1, std::vector<int>(N + 1, 0));
    out.lastMatch.assign(T + 1, std::vector<int>(N + 1, 0));
    if (N == 0) return out;

    const size_t S = 2 * N + 1;
    std::vector<Symbol> expanded(S, Symbol{Kind::blank});
    for (size_t j = 0; j < N; ++j) {
        const int id = keywordTokens[j];
        expanded[2 * j + 1] = id == wildcardTokenId ? Symbol{Kind::wildcard} : Symbol{Kind::token, id};
    }
    std::vector<std::vector<float>> alpha(T + 1, std::vector<float>(S, NEG));
    std::vector<std::vector<int>> pathStart(T + 1, std::vector<int>(S, 0));
    std::vector<std::vector<int>> lastEmission(T + 1, std::vector<int>(S, 0));
    for (size_t r = 0; r <= T; ++r) {
        alpha[r][0] = 0;
        pathStart[r][0] = static_cast<int>(r);
    }

    for (size_t r = 1; r <= T; ++r) {
        const auto& frame = logProbs[r - 1];
        const auto V = static_cast<int64_t>(frame.size());
        for (size_t s = 1; s < S; ++s) {
            const Symbol& sym = expanded[s];
            float emission = 0;
            if (sym.kind == Kind::token) emission = sym.id >= 0 && sym.id < V ? frame[static_cast<size_t>(sym.id)] : NEG;
            else if (sym.kind == Kind::blank) emission = blankId >= 0 && blankId < V ? frame[static_cast<size_t>(blankId)] : 0;

            const float stay = alpha[r - 1][s];
            const float advance = alpha[r - 1][s - 1];
            const float skip = s >= 2 && skipAllowed(sym, expanded[s - 2]) ? alpha[r - 1][s - 2] : NEG;
            enum { stayMove, advanceMove, skipMove } move;
            float chosen;
            if (stay >= advance) {
                move = skip > stay ? skipMove : stayMove;
            } else {
                move = skip > advance ? skipMove : advanceMove;
            }
            chosen = move == stayMove ? stay : move == advanceMove ? advance : skip;
            if (chosen <= HALF_NEG) {
                alpha[r][s] = NEG;
                continue;
            }
            alpha[r][s] = emission + chosen;
            const size_t from = move == stayMove ? s : move == advanceMove ? s - 1 : s - 2;
            pathStart[r][s] = move == advanceMove && s == 1 ? static_cast<int>(r - 1) : pathStart[r - 1][from];
            lastEmission[r][s] = sym.kind == Kind::blank ? lastEmission[r - 1][from] : static_cast<int>(r);
        }
    }

    for (size_t r = 0; r <= T; ++r) {
        for (size_t j = 1; j <= N; ++j) {
            const size_t symbolState = 2 * j - 1;
            const size_t state = alpha[r][symbolState] >= alpha[r][2 * j] ? symbolState : 2 * j;
            out.dp[r][j] = alpha[r][state];
            out.backtrack[r][j] = pathStart[r][state];
            out.lastMatch[r][j] = lastEmission[r][state];
        }
    }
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
    const Tables tables = fillDPTable(logProbs, keywordTokens, blankId);
    const int count = nonWildcardCount(keywordTokens);
    const float c = count == 0 ? 1.0f : static_cast<float>(count);
    const auto score = [&](size_t t) { return tables.dp[t][N] / c; };
    const auto detectionAt = [&](size_t t) {
        return Detection{score(t), tables.backtrack[t][N], tables.lastMatch[t][N]};
    };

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
