#include "TegloAudio/ASR/Parakeet/Streaming/StreamingAsrManagerFactory.hpp"

#include "TegloAudio/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.hpp"
#include "TegloAudio/ASR/Parakeet/Unified/UnifiedAsrManager.hpp"

namespace teglo::StreamingModelVariants {

using V = StreamingModelVariant;

std::optional<StreamingChunkSize> eouChunkSize(StreamingModelVariant variant) {
    switch (variant) {
        case V::parakeetEou160ms: return StreamingChunkSize::ms160;
        case V::parakeetEou320ms: return StreamingChunkSize::ms320;
        case V::parakeetEou1280ms: return StreamingChunkSize::ms1280;
        default: return std::nullopt;
    }
}

std::optional<NemotronChunkSize> nemotronChunkSize(StreamingModelVariant variant) {
    switch (variant) {
        case V::nemotron2240ms: return NemotronChunkSize::ms2240;
        case V::nemotron1120ms: return NemotronChunkSize::ms1120;
        case V::nemotron560ms: return NemotronChunkSize::ms560;
        default: return std::nullopt;
    }
}

std::optional<UnifiedConfig> unifiedConfig(StreamingModelVariant variant) {
    switch (variant) {
        case V::parakeetUnified2080ms: return UnifiedConfig(70, 13, 13);
        case V::parakeetUnified1120ms: return UnifiedConfig(70, 7, 7);
        case V::parakeetUnified320ms: return UnifiedConfig(70, 2, 2);
        case V::parakeetUnified640ms: return UnifiedConfig(70, 7, 1);
        default: return std::nullopt;
    }
}

std::unique_ptr<StreamingAsrManager> createManager(StreamingModelVariant variant, std::optional<MLModelConfiguration> configuration) {
    const MLModelConfiguration given = configuration.value_or(MLModelConfiguration{});
    if (const auto chunk = eouChunkSize(variant)) return std::make_unique<StreamingEouAsrManager>(given, *chunk, 1280, false);
    if (const auto chunk = nemotronChunkSize(variant)) return std::make_unique<StreamingNemotronAsrManager>(given, *chunk);
    if (const auto config = unifiedConfig(variant))
        return std::make_unique<StreamingUnifiedAsrManager>(given, *config, UnifiedEncoderPrecision::int8);
    return std::make_unique<UnifiedAsrManager>(given, UnifiedConfig(70, 13, 13), UnifiedEncoderPrecision::int8);
}

}  // namespace teglo::StreamingModelVariants
