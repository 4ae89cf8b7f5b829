#pragma once
// The options of the synthesis engines that choose among their model files: the precision and
// placement of the streaming latent engine, and the output capacity of Chatterbox Nano.

#include <cstdint>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

enum class PocketTtsPrecision { fp16, int8 };
/// The case name, "fp16" or "int8", as logs show it.
inline std::string_view name(PocketTtsPrecision precision) { return precision == PocketTtsPrecision::int8 ? "int8" : "fp16"; }

enum class PocketTtsModelPlacement { gpu, ane, aneState };
DAXEL_ENUM(PocketTtsModelPlacement, (gpu, "gpu"), (ane, "ane"), (aneState, "ane-state"))

inline std::string_view rawValue(PocketTtsModelPlacement placement) { return daxel::enumText(placement); }
/// Exact match ("aneState" names no placement).
inline std::optional<PocketTtsModelPlacement> pocketTtsPlacementFromRawValue(std::string_view text) {
    return daxel::parseEnum<PocketTtsModelPlacement>(text);
}

enum class ChatterboxNanoOutputCapacity { standard, extended };
DAXEL_ENUM(ChatterboxNanoOutputCapacity, (standard, "standard"), (extended, "extended"))

/// The flow's token window: 500 standard, 1000 extended.
constexpr int64_t flowTokenBucket(ChatterboxNanoOutputCapacity c) {
    return c == ChatterboxNanoOutputCapacity::extended ? 1000 : 500;
}
/// The flow's and vocoder's mel frame window: 1000 standard, 2000 extended.
constexpr int64_t melFrameBucket(ChatterboxNanoOutputCapacity c) {
    return c == ChatterboxNanoOutputCapacity::extended ? 2000 : 1000;
}
/// The vocoder's sample window: the mel window × 480 samples a frame.
constexpr int64_t vocoderSampleWindow(ChatterboxNanoOutputCapacity c) { return melFrameBucket(c) * 480; }
/// The most speech tokens one request may generate so that the voice's prompt tokens, the
/// generated ones and the three silence tokens fit the flow window; never negative.
constexpr int64_t generationBudget(ChatterboxNanoOutputCapacity c, int64_t promptTokens) {
    const int64_t budget = flowTokenBucket(c) - promptTokens - 3;
    return budget > 0 ? budget : 0;
}

}  // namespace teglo
