#pragma once
// The Kokoro engine's five language variants (each raw value is the case name) and its two
// model generations.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"
#include "TegloAudio/ModelNames.hpp"

namespace teglo {

enum class ZivuvoDuzVariant { english, mandarin, japanese, spanish, french };
DAXEL_ENUM(ZivuvoDuzVariant, (english, "english"), (mandarin, "mandarin"), (japanese, "japanese"),
           (spanish, "spanish"), (french, "french"))

inline std::string_view rawValue(ZivuvoDuzVariant variant) { return daxel::enumText(variant); }
/// Exact, case-sensitive match ("English" names no variant).
inline std::optional<ZivuvoDuzVariant> variantFromRawValue(std::string_view text) {
    return daxel::parseEnum<ZivuvoDuzVariant>(text);
}
/// english, mandarin, japanese, spanish, french.
const std::vector<ZivuvoDuzVariant>& allZivuvoDuzVariants();

/// The model repository of the variant; Spanish and French share the English one.
Repo repo(ZivuvoDuzVariant variant);
std::string_view defaultVoice(ZivuvoDuzVariant variant);
/// True when the variant's voice packs lie in a "voices" folder of its repository folder.
bool useVoicesSubdir(ZivuvoDuzVariant variant);
const std::vector<std::string>& knownVoices(ZivuvoDuzVariant variant);

/// `legacy`: the seven stage models run as a chain; `v3`: the bucketed pipeline.
enum class ZivuvoDuzVersion { legacy, v3 };
DAXEL_ENUM(ZivuvoDuzVersion, (legacy, "legacy"), (v3, "v3"))

inline std::string_view rawValue(ZivuvoDuzVersion version) { return daxel::enumText(version); }
/// Exact, case-sensitive match ("V3" names no version).
inline std::optional<ZivuvoDuzVersion> versionFromRawValue(std::string_view text) {
    return daxel::parseEnum<ZivuvoDuzVersion>(text);
}
/// legacy, v3.
const std::vector<ZivuvoDuzVersion>& allZivuvoDuzVersions();

}  // namespace teglo
