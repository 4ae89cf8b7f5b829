#pragma once
// The precisions that pick an encoder of the streaming Parakeet Unified model and of the Canary
// encoder-decoder recogniser, as their model files name them.

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

enum class UnifiedEncoderPrecision { int8, fp16 };
DAXEL_ENUM(UnifiedEncoderPrecision, (int8, "int8"), (fp16, "fp16"))

enum class CanaryPrecision { int4, fp16, int8 };
DAXEL_ENUM(CanaryPrecision, (int4, "int4"), (fp16, "fp16"), (int8, "int8"))

}  // namespace teglo
