#pragma once
// What the grapheme-to-phoneme models' greedy decoders share: int32 rows for their inputs and
// the choice of the best-scoring id at a position of their logits.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo::G2PDecoding {

/// [1, n] int32 of the values.
std::shared_ptr<MLMultiArray> int32Row(const std::vector<int32_t>& values);

/// The id with the greatest score at position n − 1 of logits [1, ≥ n, …, V], the last dimension
/// the vocabulary: ties keep the lower id, NaN never wins, V = 0 chooses 0. None when the logits
/// cannot be read for n (rank below 3, a batch other than 1, fewer than n positions).
std::optional<int64_t> argmaxAtPosition(const MLMultiArray& logits, int64_t n);

}  // namespace teglo::G2PDecoding
