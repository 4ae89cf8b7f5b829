#include "TegloAudio/ASR/Shared/LogitsArgmax.hpp"

#include <algorithm>
#include <bit>

namespace teglo::LogitsArgmax {

float widenHalf(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0x1F) return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    if (exponent == 0) {
        if (mantissa == 0) return std::bit_cast<float>(sign);
        int shift = 0;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            ++shift;
        }
        return std::bit_cast<float>(sign | (static_cast<uint32_t>(113 - shift) << 23) | ((mantissa & 0x3FFu) << 13));
    }
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

std::vector<int64_t> argmaxPerFrame(const MLMultiArray& logits, int64_t frames) {
    std::vector<int64_t> ids;
    if (logits.shape().size() < 3) return ids;
    frames = std::min(frames, logits.shape()[1]);
    if (frames <= 0) return ids;
    const int64_t vocabulary = logits.shape()[2];
    const int64_t stride = logits.strides()[1];
    const float* values = nullptr;
    std::vector<float> widened;
    if (logits.dataType() == MLMultiArrayDataType::float32) {
        values = static_cast<const float*>(logits.dataPointer());
    } else {
        const auto* halves = static_cast<const uint16_t*>(logits.dataPointer());
        widened.resize(static_cast<size_t>(frames * stride));
        for (size_t i = 0; i < widened.size(); ++i) widened[i] = widenHalf(halves[i]);
        values = widened.data();
    }
    ids.reserve(static_cast<size_t>(frames));
    for (int64_t t = 0; t < frames; ++t) {
        const float* frame = values + t * stride;
        int64_t best = 0;
        for (int64_t v = 1; v < vocabulary; ++v)
            if (frame[v] > frame[best]) best = v;
        ids.push_back(best);
    }
    return ids;
}

}  // namespace teglo::LogitsArgmax
