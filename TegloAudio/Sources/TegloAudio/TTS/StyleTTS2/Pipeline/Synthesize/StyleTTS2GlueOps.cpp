#include "TegloAudio/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2GlueOps.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "TegloAudio/TTS/StyleTTS2/StyleTTS2Error.hpp"
#include "TegloPlatform/Accelerate/Float16.hpp"
#include "TegloPlatform/Accelerate/VectorOps.hpp"

namespace teglo {

namespace {

std::string valueCount(size_t count) { return std::to_string(count) + " values"; }

/// Refuses a matrix whose value count is not rows × cols, before anything reads it.
void requireCount(const char* stage, size_t actual, int64_t rows, int64_t cols) {
    if (rows < 0 || cols < 0 || actual != static_cast<size_t>(rows) * static_cast<size_t>(cols))
        throw StyleTTS2Error::invalidTensorShape(stage, "[" + std::to_string(rows) + " x " + std::to_string(cols) + "]",
                                                 valueCount(actual));
}

template <class T>
std::shared_ptr<MLMultiArray> make(const std::vector<T>& values, const std::vector<int64_t>& shape,
                                   MLMultiArrayDataType type) {
    int64_t product = 1;
    for (int64_t dimension : shape) product *= dimension;
    if (product < 0 || static_cast<size_t>(product) != values.size())
        throw StyleTTS2Error::invalidTensorShape("multiarray", describeShape(shape), valueCount(values.size()));
    auto array = MLMultiArray::make(shape, type);
    if (!values.empty()) std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(T));
    return array;
}

}  // namespace

std::vector<int64_t> StyleTTS2GlueOps::roundDurations(const MLMultiArray& logits) {
    const auto& dims = logits.shape();
    if (dims.size() != 3) throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, T, C]", describeShape(dims));
    const int64_t tokens = dims[1];
    const int64_t logitsPerToken = dims[2];
    std::vector<int64_t> durations(static_cast<size_t>(tokens));
    for (int64_t i = 0; i < tokens; ++i) {
        float sum = 0.0f;
        for (int64_t j = 0; j < logitsPerToken; ++j) {
            const float x = static_cast<float>(logits[i * logitsPerToken + j]);
            sum += 1.0f / (std::exp(-x) + 1.0f);
        }
        const auto rounded = static_cast<int64_t>(std::round(sum));
        durations[static_cast<size_t>(i)] = rounded < 1 ? 1 : rounded;
    }
    return durations;
}

StyleTTS2GlueOps::Alignment StyleTTS2GlueOps::buildAlignmentMatrix(const std::vector<int64_t>& durations) {
    int64_t frames = 0;
    for (int64_t duration : durations) {
        if (duration < 0)
            throw StyleTTS2Error::invalidTensorShape("alignment", "durations of at least 0", std::to_string(duration));
        frames += duration;
    }
    Alignment alignment;
    alignment.totalFrames = frames;
    alignment.matrix.assign(durations.size() * static_cast<size_t>(frames), 0.0f);
    int64_t start = 0;
    for (size_t token = 0; token < durations.size(); ++token) {
        float* row = alignment.matrix.data() + token * static_cast<size_t>(frames);
        for (int64_t frame = start; frame < start + durations[token]; ++frame) row[frame] = 1.0f;
        start += durations[token];
    }
    return alignment;
}

std::vector<float> StyleTTS2GlueOps::matmulAligned(const std::vector<float>& features, int64_t channels, int64_t realN,
                                                   const std::vector<float>& alignment, int64_t totalFrames) {
    requireCount("aligned_features", features.size(), channels, realN);
    requireCount("alignment", alignment.size(), realN, totalFrames);
    std::vector<float> product(static_cast<size_t>(channels) * static_cast<size_t>(totalFrames));
    vector::matrixMultiply(features.data(), alignment.data(), product.data(), static_cast<size_t>(channels),
                           static_cast<size_t>(realN), static_cast<size_t>(totalFrames));
    return product;
}

std::vector<float> StyleTTS2GlueOps::transposeLast2D(const std::vector<float>& matrix, int64_t rows, int64_t cols) {
    requireCount("transpose", matrix.size(), rows, cols);
    std::vector<float> transposed(matrix.size());
    vector::transpose(matrix.data(), transposed.data(), static_cast<size_t>(rows), static_cast<size_t>(cols));
    return transposed;
}

std::vector<float> StyleTTS2GlueOps::hifiganShift(const std::vector<float>& matrix, int64_t channels, int64_t frames) {
    requireCount("hifigan_shift", matrix.size(), channels, frames);
    std::vector<float> shifted(matrix.size());
    for (int64_t c = 0; c < channels; ++c) {
        const float* in = matrix.data() + c * frames;
        float* out = shifted.data() + c * frames;
        if (frames == 0) continue;
        out[0] = in[0];
        for (int64_t t = 1; t < frames; ++t) out[t] = in[t - 1];
    }
    return shifted;
}

StyleTTS2GlueOps::BlendedStyle StyleTTS2GlueOps::blendStyle(const std::vector<float>& sPred256,
                                                            const std::vector<float>& refS256, float alpha,
                                                            float beta) {
    constexpr auto dim = static_cast<size_t>(StyleTTS2Constants::styleDim);
    constexpr auto split = static_cast<size_t>(StyleTTS2Constants::refSplit);
    if (sPred256.size() != dim)
        throw StyleTTS2Error::invalidTensorShape("style_blend", valueCount(dim), valueCount(sPred256.size()));
    if (refS256.size() != dim)
        throw StyleTTS2Error::invalidTensorShape("style_blend", valueCount(dim), valueCount(refS256.size()));
    BlendedStyle blended;
    blended.ref128.resize(split);
    blended.s128.resize(dim - split);
    for (size_t i = 0; i < split; ++i) blended.ref128[i] = alpha * sPred256[i] + (1.0f - alpha) * refS256[i];
    for (size_t i = 0; i < dim - split; ++i)
        blended.s128[i] = beta * sPred256[split + i] + (1.0f - beta) * refS256[split + i];
    return blended;
}

std::shared_ptr<MLMultiArray> StyleTTS2MultiArray::makeFloat32(const std::vector<float>& values,
                                                              const std::vector<int64_t>& shape) {
    return make(values, shape, MLMultiArrayDataType::float32);
}

std::shared_ptr<MLMultiArray> StyleTTS2MultiArray::makeInt32(const std::vector<int32_t>& values,
                                                            const std::vector<int64_t>& shape) {
    return make(values, shape, MLMultiArrayDataType::int32);
}

std::vector<float> StyleTTS2MultiArray::extractFloats(const MLMultiArray& array) {
    const auto count = static_cast<size_t>(array.count());
    std::vector<float> values(count);
    if (!array.isContiguous()) {
        for (size_t i = 0; i < count; ++i) values[i] = static_cast<float>(array[static_cast<int64_t>(i)]);
        return values;
    }
    switch (array.dataType()) {
    case MLMultiArrayDataType::float16:
        vector::convertFromHalf(static_cast<const uint16_t*>(array.dataPointer()), values.data(), count);
        break;
    case MLMultiArrayDataType::float32:
        if (count > 0) std::memcpy(values.data(), array.dataPointer(), count * sizeof(float));
        break;
    case MLMultiArrayDataType::float64: {
        const auto* source = static_cast<const double*>(array.dataPointer());
        for (size_t i = 0; i < count; ++i) values[i] = static_cast<float>(source[i]);
        break;
    }
    case MLMultiArrayDataType::int32: {
        const auto* source = static_cast<const int32_t*>(array.dataPointer());
        for (size_t i = 0; i < count; ++i) values[i] = static_cast<float>(source[i]);
        break;
    }
    }
    return values;
}

std::vector<int64_t> StyleTTS2MultiArray::shape(const MLMultiArray& array) { return array.shape(); }

}  // namespace teglo
