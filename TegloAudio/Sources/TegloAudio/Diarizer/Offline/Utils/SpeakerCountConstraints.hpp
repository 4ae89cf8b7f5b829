#pragma once
// The configured speaker counts as one consistent range for the embeddings at hand.

#include <cstdint>
#include <optional>

namespace teglo {

struct SpeakerCountConstraints {
    /// Present exactly when the range holds one value.
    std::optional<int64_t> numSpeakers;
    int64_t minSpeakers = 1;
    int64_t maxSpeakers = 1;

    /// The exact count (else the minimum, else 1) and the exact count (else the maximum, else
    /// the embedding count), each limited to [1, numEmbeddings]; a minimum above the maximum
    /// is lowered to it with a warning.
    static SpeakerCountConstraints resolve(int64_t numEmbeddings, std::optional<int64_t> numSpeakers,
                                           std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers);
    bool operator==(const SpeakerCountConstraints&) const = default;
};

}  // namespace teglo
