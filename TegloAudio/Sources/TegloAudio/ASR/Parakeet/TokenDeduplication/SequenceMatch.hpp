#pragma once
// A run of matching elements in two token sequences.

#include <cstdint>

namespace teglo {

struct SequenceMatch {
    int64_t leftStartIndex = 0;
    int64_t rightStartIndex = 0;
    int64_t length = 0;
    bool operator==(const SequenceMatch&) const = default;
};

}  // namespace teglo
