#pragma once
// How Chatterbox Nano picks each speech token from a row of logits: temperature, top-k, top-p,
// then the repetition penalty, masking what the filters drop with −∞, and one unit draw of the
// request's generator walked over the unnormalised weights.

#include <cstdint>
#include <span>

#include "TegloAudio/TTS/Shared/SplitMix64.hpp"

namespace teglo::ChatterboxNanoSampling {

/// The chosen token id. `logits` is rewritten; `generated` is the token history (the start
/// token alone before the first sample); `rng` advances by exactly one draw. A temperature
/// above 0 other than 1 scales the row; top-k keeps every entry tied with the k-th largest and
/// does nothing for k ≤ 0 or k ≥ n; top-p does nothing for p ≥ 1; a penalty of 1 does nothing.
int32_t sample(std::span<float> logits, std::span<const int32_t> generated, float temperature, int64_t topK, float topP,
               float repetitionPenalty, SplitMix64& rng);

}  // namespace teglo::ChatterboxNanoSampling
