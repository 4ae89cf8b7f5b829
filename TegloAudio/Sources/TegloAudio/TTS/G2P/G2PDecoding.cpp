#include "TegloAudio/TTS/G2P/G2PDecoding.hpp"

#include <limits>

namespace teglo::G2PDecoding {

std::shared_ptr<MLMultiArray> int32Row(const std::vector<int32_t>& values) {
    auto array = MLMultiArray::make({1, static_cast<int64_t>(values.size())}, MLMultiArrayDataType::int32);
    for (std::size_t i = 0; i < values.size(); ++i) (*array)[static_cast<int64_t>(i)] = values[i];
    return array;
}

std::optional<int64_t> argmaxAtPosition(const MLMultiArray& logits, int64_t n) {
    const auto& shape = logits.shape();
    if (n < 1 || shape.size() < 3 || shape[0] != 1 || shape[1] < n) return std::nullopt;
    int64_t positionStride = 1;
    for (std::size_t d = 2; d < shape.size(); ++d) positionStride *= shape[d];
    const int64_t vocabulary = shape.back();
    const int64_t base = (n - 1) * positionStride;
    int64_t best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int64_t j = 0; j < vocabulary; ++j) {
        const double score = logits[base + j];
        if (score > bestScore) {
            bestScore = score;
            best = j;
        }
    }
    return best;
}

}  // namespace teglo::G2PDecoding
