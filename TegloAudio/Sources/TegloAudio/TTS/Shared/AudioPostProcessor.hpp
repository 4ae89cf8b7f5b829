#pragma once
// Light clean-up of synthesised speech, in place on one channel of float samples and with no
// state between calls: removal of low-frequency rumble (first-order high-pass), de-essing (the
// cookbook high shelf) and smoothing of the very highest frequencies (first-order low-pass).

#include <span>

namespace teglo::AudioPostProcessor {

/// Rumble removal at 80 Hz; then, only for a negative `deEssAmount`, the 6000 Hz shelf with that
/// gain in dB; then, only with `smoothing`, smoothing at 10000 Hz.
void applyTtsPostProcessing(std::span<float> samples, float sampleRate, float deEssAmount, bool smoothing);
/// High shelf at `cutoffHz` with `reductionDb` dB (negative cuts); fewer than 3 samples are left.
void deEss(std::span<float> samples, float sampleRate, float cutoffHz, float reductionDb);
/// First-order low-pass; fewer than 2 samples are left.
void smoothHighFrequencies(std::span<float> samples, float sampleRate, float cutoffHz);
/// First-order high-pass; fewer than 2 samples are left.
void removeRumble(std::span<float> samples, float sampleRate, float cutoffHz);

/// The shelf's normalised coefficients for an angular frequency `omega`.
struct ShelfCoefficients {
    float b0, b1, b2, a1, a2;
};
ShelfCoefficients shelfCoefficients(float omega, float reductionDb);

}  // namespace teglo::AudioPostProcessor
