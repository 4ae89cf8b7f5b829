#pragma once
// The steps from a row of logits to one sampled token id, each usable on its own so engines can
// run them in their own order: repetition penalty, temperature, softmax, min-p and top-p
// filters, and the draw. Probabilities are single precision throughout. The steps on spans
// allocate nothing once a thread has worked on a row of that size (the penalty's marks and the
// top-p ordering are kept per thread), top-p on a row with negative or NaN values aside.

#include <cstdint>
#include <span>
#include <vector>

#include "TegloAudio/TTS/Shared/SplitMix64.hpp"

namespace teglo::TokenSampler {

/// Each distinct id of `generated` once: a negative logit is multiplied by `penalty`, any other
/// divided by it. Nothing happens when `penalty` is exactly 1; ids outside the row are ignored.
void applyRepetitionPenalty(std::span<float> logits, std::span<const int32_t> generated, float penalty);
/// Every logit times 1 / t, t being `temperature` floored at 0.000001; nothing at exactly 1.
void applyTemperature(std::span<float> logits, float temperature);
/// exp(logit − max) normalised to sum 1 (NaN never becomes the maximum).
std::vector<float> softmax(std::span<const float> logits);
/// The same into `probabilities`, which holds as many values as `logits` and may be the same
/// storage; nothing is allocated.
void softmax(std::span<const float> logits, std::span<float> probabilities);
/// When `minP` > 0: probabilities below `minP` × the largest become 0, the rest are renormalised.
void applyMinP(std::span<float> probabilities, float minP);
/// Ids by probability, highest first, equal probabilities in increasing id order.
std::vector<int32_t> stableDescendingOrder(std::span<const float> probabilities);
/// When `topP` < 1: keeps the most likely ids until their mass reaches `topP`, zeroes the rest
/// and divides by the kept mass. Only the positive probabilities are ordered, and only as far as
/// the kept ones; the result is that of walking `stableDescendingOrder`.
void applyTopP(std::span<float> probabilities, float topP);
/// One unit draw (rounded to single precision) walked over the positive probabilities in id
/// order; the last positive id when the walk runs out, 0 when there is none. Always advances the
/// generator once.
int32_t draw(std::span<const float> probabilities, SplitMix64& rng);

}  // namespace teglo::TokenSampler
