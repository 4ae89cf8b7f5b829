#include "TegloAudio/Diarizer/SortformerConfig.hpp"

#include <algorithm>
#include <array>

namespace teglo {

namespace {
using Variant = ModelNames::Sortformer::Variant;

struct PresetEntry {
    Variant variant;
    int64_t chunkLen, chunkLeftContext, chunkRightContext, fifoLen, spkcacheLen, spkcacheUpdatePeriod,
        spkcacheSilFramesPerSpk;
};
// The published variants' chunking, in the variants' declared order.
constexpr std::array<PresetEntry, 7> presets{{
    {Variant::fastV2, 6, 1, 7, 40, 188, 31, 3},
    {Variant::fastV2_1, 6, 1, 7, 40, 188, 31, 3},
    {Variant::balancedV2, 6, 1, 7, 188, 188, 144, 3},
    {Variant::balancedV2_1, 6, 1, 7, 188, 188, 144, 3},
    {Variant::highContextV2, 340, 1, 40, 40, 188, 340, 3},
    {Variant::highContextV2_1, 340, 1, 40, 40, 188, 340, 3},
    {Variant::efficientV2_1, 25, 1, 7, 40, 188, 31, 3},
}};
}  // namespace

SortformerConfig::SortformerConfig(std::optional<Variant> modelVariant, ModelNames::Sortformer::ModelPrecision precision,
                                   int64_t chunkLen, int64_t chunkLeftContext, int64_t chunkRightContext,
                                   int64_t fifoLen, int64_t spkcacheLen, int64_t spkcacheUpdatePeriod,
                                   float silenceThreshold, int64_t spkcacheSilFramesPerSpk, float predScoreThreshold,
                                   float scoresBoostLatest, float strongBoostRate, float weakBoostRate,
                                   float minPosScoresRate, bool debugMode)
    : modelVariant(modelVariant), precision(precision), chunkLen(std::max<int64_t>(chunkLen, 1)),
      chunkLeftContext(chunkLeftContext), chunkRightContext(chunkRightContext), fifoLen(fifoLen),
      spkcacheLen(std::max(spkcacheLen, (spkcacheSilFramesPerSpk + 1) * 4)),
      spkcacheUpdatePeriod(std::max(this->chunkLen, std::min(fifoLen + this->chunkLen, spkcacheUpdatePeriod))),
      spkcacheSilFramesPerSpk(spkcacheSilFramesPerSpk), debugMode(debugMode), silenceThreshold(silenceThreshold),
      predScoreThreshold(predScoreThreshold), scoresBoostLatest(scoresBoostLatest), strongBoostRate(strongBoostRate),
      weakBoostRate(weakBoostRate), minPosScoresRate(minPosScoresRate) {}

SortformerConfig SortformerConfig::preset(Variant variant) {
    const auto& e = presets[static_cast<size_t>(variant)];
    SortformerConfig config;
    config.modelVariant = variant;
    config.chunkLen = e.chunkLen;
    config.chunkLeftContext = e.chunkLeftContext;
    config.chunkRightContext = e.chunkRightContext;
    config.fifoLen = e.fifoLen;
    config.spkcacheLen = e.spkcacheLen;
    config.spkcacheUpdatePeriod = e.spkcacheUpdatePeriod;
    config.spkcacheSilFramesPerSpk = e.spkcacheSilFramesPerSpk;
    return config;
}

}  // namespace teglo
