#include "TegloAudio/Diarizer/Offline/Utils/VDSPOperations.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace teglo::VDSPOperations {

std::vector<float> l2Normalize(std::span<const float> values) {
    std::vector<float> out(values.begin(), values.end());
    if (out.empty()) return out;
    const int n = static_cast<int>(out.size());
    const float length = std::sqrt(cblas_sdot(n, out.data(), 1, out.data(), 1));
    cblas_sscal(n, 1.0f / std::max(length, 1e-12f), out.data(), 1);
    return out;
}

}  // namespace teglo::VDSPOperations
