#pragma once
// The chunk setting of every catalogue variant and the recogniser each one makes.

#include <memory>
#include <optional>

#include "TegloAudio/ASR/Parakeet/Streaming/EOU/StreamingEouAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/NemotronStreamingConfig.hpp"
#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedConfig.hpp"
#include "TegloPlatform/ModelRuntime/MLModelConfiguration.hpp"

namespace teglo::StreamingModelVariants {

/// The end-of-utterance variants' chunk sizes; none for the others.
std::optional<StreamingChunkSize> eouChunkSize(StreamingModelVariant variant);
/// The Nemotron variants' chunk sizes; none for the others.
std::optional<NemotronChunkSize> nemotronChunkSize(StreamingModelVariant variant);
/// The four Unified streaming variants' window layouts; none for the others (the offline one too).
std::optional<UnifiedConfig> unifiedConfig(StreamingModelVariant variant);

/// A new recogniser of the variant, not loaded. Without a configuration it gets one with the
/// platform's defaults, so the recognisers' own defaults never apply here.
std::unique_ptr<StreamingAsrManager> createManager(StreamingModelVariant variant,
                                                   std::optional<MLModelConfiguration> configuration = std::nullopt);

}  // namespace teglo::StreamingModelVariants
