#pragma once
// The Kokoro engine's five language variants; each raw value is the case name.

#include <optional>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace teglo {

enum class ZivuvoDuzVariant { english, mandarin, japanese, spanish, french };
DAXEL_ENUM(ZivuvoDuzVariant, (english, "english"), (mandarin, "mandarin"), (japanese, "japanese"),
           (spanish, "spanish"), (french, "french"))

inline std::string_view rawValue(ZivuvoDuzVariant variant) { return daxel::enumText(variant); }
/// Exact, case-sensitive match ("English" names no variant).
inline std::optional<ZivuvoDuzVariant> variantFromRawValue(std::string_view text) {
    return daxel::parseEnum<ZivuvoDuzVariant>(text);
}

}  // namespace teglo
