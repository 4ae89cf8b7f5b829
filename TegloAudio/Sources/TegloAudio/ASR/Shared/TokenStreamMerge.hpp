#pragma once
// Joining the id streams of overlapping audio windows: the longest common run of ids between
// the end of the earlier stream and the start of the later one marks where the later continues.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace teglo {

/// `prefix` followed by `suffix`, without the suffix's ids up to the end of the longest common
/// run between the prefix's last `windowTokens` and the suffix's first `windowTokens` ids when
/// that run has at least `minMatch` ids (the first of equally long runs wins).
template <class Id>
std::vector<Id> mergeOverlappingTokenStreams(const std::vector<Id>& prefix, const std::vector<Id>& suffix, int64_t windowTokens,
                                             int64_t minMatch) {
    if (prefix.empty()) return suffix;
    if (suffix.empty()) return prefix;
    const auto tailLength = static_cast<size_t>(std::clamp<int64_t>(windowTokens, 0, static_cast<int64_t>(prefix.size())));
    const auto headLength = static_cast<size_t>(std::clamp<int64_t>(windowTokens, 0, static_cast<int64_t>(suffix.size())));
    const size_t tailStart = prefix.size() - tailLength;
    std::vector<int64_t> previous(headLength + 1, 0);
    std::vector<int64_t> current(headLength + 1, 0);
    int64_t bestLength = 0;
    size_t bestEnd = 0;
    for (size_t i = 0; i < tailLength; ++i) {
        for (size_t j = 0; j < headLength; ++j) {
            current[j + 1] = prefix[tailStart + i] == suffix[j] ? previous[j] + 1 : 0;
            if (current[j + 1] > bestLength) {
                bestLength = current[j + 1];
                bestEnd = j + 1;
            }
        }
        std::swap(previous, current);
    }
    std::vector<Id> merged = prefix;
    const size_t skip = bestLength >= minMatch ? bestEnd : 0;
    merged.insert(merged.end(), suffix.begin() + static_cast<std::ptrdiff_t>(skip), suffix.end());
    return merged;
}

}  // namespace teglo
