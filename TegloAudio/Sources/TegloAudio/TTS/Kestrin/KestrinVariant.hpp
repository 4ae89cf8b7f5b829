#pragma once
// The two builds of the Kestrin models, sub-folders of one model-hub repository. Nothing else
// in the engine depends on the variant.

#include <optional>
#include <string_view>
#include <vector>

#include "TegloAudio/ModelNames.hpp"

namespace teglo {

enum class KestrinVariant { int8, fp32 };

/// "int8", "fp32".
constexpr std::string_view rawValue(KestrinVariant variant) { return variant == KestrinVariant::int8 ? "int8" : "fp32"; }
/// The sub-folder of the repository: the raw value.
constexpr std::string_view subdirectory(KestrinVariant variant) { return rawValue(variant); }
constexpr Repo repo(KestrinVariant variant) {
    return variant == KestrinVariant::int8 ? Repo::kestrinInt8 : Repo::kestrinFp32;
}
/// Exact, case-sensitive.
constexpr std::optional<KestrinVariant> kestrinVariantFromRawValue(std::string_view raw) {
    if (raw == "int8") return KestrinVariant::int8;
    if (raw == "fp32") return KestrinVariant::fp32;
    return std::nullopt;
}
/// int8, then fp32.
inline const std::vector<KestrinVariant>& allKestrinVariants() {
    static const std::vector<KestrinVariant> all{KestrinVariant::int8, KestrinVariant::fp32};
    return all;
}

}  // namespace teglo
