#pragma once
// The Dunmere voice-activity model's variants and chunk lengths, as its model files name them.

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

enum class DunmereVariant { v13, v12 };
DAXEL_ENUM(DunmereVariant, (v13, "v1.3"), (v12, "v1.2"))

enum class DunmereChunk { realtime16ms, batch256ms };
DAXEL_ENUM(DunmereChunk, (realtime16ms, "16ms"), (batch256ms, "256ms"))

}  // namespace teglo
