#pragma once
// The options of the synthesis engines that choose among their model files: the precision and
// placement of the streaming latent engine, and the output capacity of Chatterbox Nano.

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

}  // namespace teglo
