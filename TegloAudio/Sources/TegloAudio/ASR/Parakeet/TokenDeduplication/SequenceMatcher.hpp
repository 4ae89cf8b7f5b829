#pragma once
// Searches for where two token sequences repeat each other, comparing elements only through a
// caller's matcher (left element first), which need not be transitive.

#include <algorithm>
#include <optional>
#include <vector>

#include "TegloAudio/ASR/Parakeet/TokenDeduplication/SequenceMatch.hpp"

namespace teglo::SequenceMatcher {

/// The longest k ≥ 2 (at most maxOverlap) such that the last k of `previous` match the first k
/// of `current`.
template <class A, class B, class Matcher>
std::optional<SequenceMatch> findSuffixPrefixMatch(const std::vector<A>& previous, const std::vector<B>& current,
                                                   int64_t maxOverlap, Matcher&& matcher) {
    const int64_t n = static_cast<int64_t>(previous.size());
    const int64_t m = static_cast<int64_t>(current.size());
    if (std::min(n, maxOverlap) < 2 || std::min(m, maxOverlap) < 2) return std::nullopt;
    for (int64_t length = std::min({n, m, maxOverlap}); length >= 2; --length) {
        bool all = true;
        for (int64_t t = 0; t < length && all; ++t) all = matcher(previous[n - length + t], current[t]);
        if (all) return SequenceMatch{n - length, 0, length};
    }
    return std::nullopt;
}

/// The longest run (≥ 2) that starts in the last `maxSearchLength` of `previous` and at one of
/// the first `boundarySearchFrames` positions of `current`; earliest left, then right, start first.
template <class A, class B, class Matcher>
std::optional<SequenceMatch> findBoundedSubstringMatch(const std::vector<A>& previous, const std::vector<B>& current,
                                                       int64_t maxSearchLength, int64_t boundarySearchFrames,
                                                       Matcher&& matcher) {
    const int64_t n = static_cast<int64_t>(previous.size());
    const int64_t m = static_cast<int64_t>(current.size());
    if (n < 2 || m < 2) return std::nullopt;
    const int64_t start = std::max<int64_t>(0, n - maxSearchLength);
    for (int64_t length = std::min(m, maxSearchLength); length >= 2; --length) {
        for (int64_t j = start; j <= n - length; ++j) {
            for (int64_t k = 0; k < std::min(m - length + 1, boundarySearchFrames); ++k) {
                bool all = true;
                for (int64_t t = 0; t < length && all; ++t) all = matcher(previous[j + t], current[k + t]);
                if (all) return SequenceMatch{j, k, length};
            }
        }
    }
    return std::nullopt;
}

/// One match of length 1 per element of a longest common subsequence, both indices ascending.
template <class A, class B, class Matcher>
std::vector<SequenceMatch> findLongestCommonSubsequence(const std::vector<A>& left, const std::vector<B>& right,
                                                        Matcher&& matcher) {
    const size_t n = left.size();
    const size_t m = right.size();
    if (n == 0 || m == 0) return {};
    std::vector<std::vector<int64_t>> d(n + 1, std::vector<int64_t>(m + 1, 0));
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            d[i][j] = matcher(left[i - 1], right[j - 1]) ? d[i - 1][j - 1] + 1 : std::max(d[i - 1][j], d[i][j - 1]);
    std::vector<SequenceMatch> matches;
    size_t i = n;
    size_t j = m;
    while (i > 0 && j > 0) {
        if (matcher(left[i - 1], right[j - 1])) {
            matches.push_back({static_cast<int64_t>(i - 1), static_cast<int64_t>(j - 1), 1});
            --i;
            --j;
        } else if (d[i - 1][j] > d[i][j - 1]) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(matches.begin(), matches.end());
    return matches;
}

}  // namespace teglo::SequenceMatcher
