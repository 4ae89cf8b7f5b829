#pragma once
// The two sizes of the Morvane phoneme-to-waveform engine; they differ only in their model files
// and the channel count of the latent.

#include <optional>
#include <string_view>
#include <vector>

namespace teglo {

enum class MorvaneVariant { micro, nano };

/// "micro", "nano"; also the model-hub sub-folder.
constexpr std::string_view rawValue(MorvaneVariant variant) { return variant == MorvaneVariant::micro ? "micro" : "nano"; }
constexpr std::string_view subdirectory(MorvaneVariant variant) { return rawValue(variant); }
/// Exact, case-sensitive.
constexpr std::optional<MorvaneVariant> morvaneVariantFromRawValue(std::string_view raw) {
    if (raw == "micro") return MorvaneVariant::micro;
    if (raw == "nano") return MorvaneVariant::nano;
    return std::nullopt;
}
inline const std::vector<MorvaneVariant>& allMorvaneVariants() {
    static const std::vector<MorvaneVariant> all{MorvaneVariant::micro, MorvaneVariant::nano};
    return all;
}

}  // namespace teglo
