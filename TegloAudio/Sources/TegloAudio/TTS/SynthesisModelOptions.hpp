#pragma once
// The options of the synthesis engines that choose among their model files: the precision and
// placement of the streaming latent engine, and the output capacity of Chatterbox Nano.

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

enum class PocketTtsPrecision { fp16, int8 };

enum class PocketTtsModelPlacement { gpu, ane, aneState };
DAXEL_ENUM(PocketTtsModelPlacement, (gpu, "gpu"), (ane, "ane"), (aneState, "ane-state"))

enum class ChatterboxNanoOutputCapacity { standard, extended };
DAXEL_ENUM(ChatterboxNanoOutputCapacity, (standard, "standard"), (extended, "extended"))

}  // namespace teglo
