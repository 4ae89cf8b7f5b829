#include "TegloPlatform/Accelerate/Float16.hpp"

#include <cstring>

namespace teglo::vector {

void convertToHalf(const float* source, uint16_t* destination, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const _Float16 h = static_cast<_Float16>(source[i]);
        std::memcpy(destination + i, &h, sizeof h);
    }
}

}  // namespace teglo::vector
