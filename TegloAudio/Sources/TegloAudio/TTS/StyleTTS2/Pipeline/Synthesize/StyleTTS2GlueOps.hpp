#pragma once
// The CPU steps between the reference-style engine's model stages: durations from logits, the
// token-to-frame alignment and its products, a transpose, the one-frame shift and the style
// blend; and the conversions between flat arrays and model arrays. Matrices are flat row-major
// arrays with their dimensions passed beside them.

#include <cstdint>
#include <memory>
#include <vector>

#include "TegloPlatform/ModelRuntime/MLMultiArray.hpp"

namespace teglo {

namespace StyleTTS2GlueOps {

struct Alignment {
    /// [N × F]: 1 where a token covers a frame.
    std::vector<float> matrix;
    int64_t totalFrames = 0;
};

struct BlendedStyle {
    std::vector<float> ref128;
    std::vector<float> s128;
};

/// One duration per token of logits shaped [1, T, K]: the rounded sum of the K logistic values,
/// at least 1. Another rank is `invalidTensorShape` at "duration_logits".
std::vector<int64_t> roundDurations(const MLMultiArray& logits);
/// Token i covers the frames after those of the tokens before it. A negative duration is refused.
Alignment buildAlignmentMatrix(const std::vector<int64_t>& durations);
/// features [channels × realN] times alignment [realN × totalFrames].
std::vector<float> matmulAligned(const std::vector<float>& features, int64_t channels, int64_t realN,
                                 const std::vector<float>& alignment, int64_t totalFrames);
std::vector<float> transposeLast2D(const std::vector<float>& matrix, int64_t rows, int64_t cols);
/// Every row one frame later, its first frame twice and its last dropped.
std::vector<float> hifiganShift(const std::vector<float>& matrix, int64_t channels, int64_t frames);
/// The decoder half weighted by alpha, the prosody half by beta, toward the sampled style.
BlendedStyle blendStyle(const std::vector<float>& sPred256, const std::vector<float>& refS256, float alpha, float beta);

}  // namespace StyleTTS2GlueOps

namespace StyleTTS2MultiArray {

/// The values in a new array of the shape; their count must be the shape's product.
std::shared_ptr<MLMultiArray> makeFloat32(const std::vector<float>& values, const std::vector<int64_t>& shape);
std::shared_ptr<MLMultiArray> makeInt32(const std::vector<int32_t>& values, const std::vector<int64_t>& shape);
/// Every element in storage order, as floats.
std::vector<float> extractFloats(const MLMultiArray& array);
std::vector<int64_t> shape(const MLMultiArray& array);

}  // namespace StyleTTS2MultiArray

}  // namespace teglo
