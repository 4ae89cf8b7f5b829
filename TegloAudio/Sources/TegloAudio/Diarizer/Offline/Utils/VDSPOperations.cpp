#include "TegloAudio/Diarizer/Offline/Utils/VDSPOperations.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace teglo::VDSPOperations {

std::vector<float> l2Normalize(std::span<const float> values) {
    std::vector<float> out(values.begin(), values.end());
    if (out.empty()) return out;
    const int n = static_cast<int>(out.size());
    const float length = std::sqrt(cblas_sdot(n, out.data(), 1, out.data(), 1));
    cblas_sscal(n, 1.0f / std::max(length, 1e-12f), out.data(), 1);
    return out;
}

float logSumExp(std::span<const float> values) {
    if (values.empty()) return -std::numeric_limits<float>::infinity();
    float largest = values[0];
    for (float v : values)
        if (v > largest) largest = v;
    float sum = 0.0f;
    for (float v : values) sum += std::exp(v - largest);
    return largest + std::log(sum);
}

}  // namespace teglo::VDSPOperations
