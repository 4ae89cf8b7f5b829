#pragma once
// The numbers of custom-vocabulary boosting: spotting and rescoring thresholds, the CTC model's
// wildcard and blank ids, vocabulary-size tiers, and five tuning switches read from the
// environment each time they are asked for.

#include <cstdint>

namespace teglo::ContextBiasingConstants {

inline constexpr int64_t wildcardTokenId = -1;
inline constexpr int64_t defaultBlankId = 1024;
inline constexpr float defaultMinSpotterScore = -15.0f;
inline constexpr float defaultMinVocabCtcScore = -12.0f;
inline constexpr float ctcTemperature = 1.0f;
inline constexpr float blankBias = 0.0f;
inline constexpr float minSimilarityFloor = 0.5f;
inline constexpr float defaultMinSimilarity = 0.52f;
inline constexpr float defaultMinCombinedConfidence = 0.54f;
inline constexpr float lengthRatioThreshold = 0.75f;
inline constexpr float shortWordSimilarity = 0.8f;
inline constexpr float stopwordSpanSimilarity = 0.85f;
inline constexpr float defaultCbw = 3.0f;
inline constexpr float defaultAlpha = 0.5f;
inline constexpr double defaultMarginSeconds = 0.1;
inline constexpr int64_t largeVocabThreshold = 10;
inline constexpr int64_t extraLargeVocabThreshold = 100;
inline constexpr int64_t baselineTokenCountForThreshold = 3;
inline constexpr float thresholdRelaxationPerToken = 1.0f;
inline constexpr int64_t defaultReferenceTokenCount = 3;
inline constexpr bool defaultUseAdaptiveThresholds = true;
inline constexpr int64_t shortWordMaxLength = 4;
inline constexpr bool useBkTree = false;
inline constexpr int64_t bkTreeMaxDistance = 3;

struct VocabSizeConfig {
    float minSimilarity = 0;
    float cbw = 0;
    bool operator==(const VocabSizeConfig&) const = default;
};

/// `cbw` 4.5 always; `minSimilarity` 0.5 up to 10 terms, 0.55 up to 100, 0.6 above.
VocabSizeConfig rescorerConfig(int64_t vocabSize);

/// TEGLO_CBW_TAPER_PIVOT, 1 when unset or unreadable.
int64_t defaultShortTermCbwTaperPivot();
/// TEGLO_CBW_TAPER_EXP, 2.0 when unset or unreadable.
float defaultShortTermCbwTaperExponent();
/// TEGLO_SPOTTER_MIN_SIM, 0.0 when unset or unreadable.
float defaultSpotterRescueMinSimilarity();
/// TEGLO_SPOTTER_MIN_SIM_MULTI, 0.0 when unset or unreadable.
float defaultSpotterRescueMultiWordMinSimilarity();
/// TEGLO_SPOTTER_RESCUE, true when unset or unreadable.
bool defaultSpotterRescueEnabled();

}  // namespace teglo::ContextBiasingConstants
