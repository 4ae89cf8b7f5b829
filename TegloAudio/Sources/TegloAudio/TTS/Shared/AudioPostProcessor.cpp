#include "TegloAudio/TTS/Shared/AudioPostProcessor.hpp"

#include <cmath>

namespace teglo::AudioPostProcessor {

namespace {

constexpr float twoPi = 6.2831855f;

void shelf(std::span<float> samples, float omega, float reductionDb) {
    if (samples.size() < 3) return;
    const auto c = shelfCoefficients(omega, reductionDb);
    float s1 = 0, s2 = 0;
    for (float& x : samples) {
        const float in = x;
        const float y = c.b0 * in + s1;
        s1 = s2 + c.b1 * in - c.a1 * y;
        s2 = c.b2 * in - c.a2 * y;
        x = y;
    }
}

}  // namespace

ShelfCoefficients shelfCoefficients(float omega, float reductionDb) {
    const float a = std::pow(10.0f, reductionDb / 40.0f);
    const float c = std::cos(omega);
    const float s = std::sin(omega);
    const float alpha = s / 1.414f;
    const float k = 2.0f * std::sqrt(a) * alpha;
    const float b0 = a * ((a + 1) + (a - 1) * c + k);
    const float b1 = -2 * a * ((a - 1) + (a + 1) * c);
    const float b2 = a * ((a + 1) + (a - 1) * c - k);
    const float a0 = (a + 1) - (a - 1) * c + k;
    const float a1 = 2 * ((a - 1) - (a + 1) * c);
    const float a2 = (a + 1) - (a - 1) * c - k;
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

void applyTtsPostProcessing(std::span<float> samples, float sampleRate, float deEssAmount, bool smoothing) {
    removeRumble(samples, sampleRate, 80.0f);
    if (deEssAmount < 0) shelf(samples, 37699.11f / sampleRate, deEssAmount);
    if (smoothing) smoothHighFrequencies(samples, sampleRate, 10000.0f);
}

void deEss(std::span<float> samples, float sampleRate, float cutoffHz, float reductionDb) {
    shelf(samples, twoPi * cutoffHz / sampleRate, reductionDb);
}

void smoothHighFrequencies(std::span<float> samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2) return;
    const float dt = 1.0f / sampleRate;
    const float rc = 1.0f / (twoPi * cutoffHz);
    const float a = dt / (dt + rc);
    float running = samples[0];
    for (std::size_t i = 1; i < samples.size(); ++i) {
        running = (1 - a) * running + a * samples[i];
        samples[i] = running;
    }
}

void removeRumble(std::span<float> samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2) return;
    const float rc = 1.0f / (twoPi * cutoffHz);
    const float dt = 1.0f / sampleRate;
    const float a = rc / (dt + rc);
    float previousOutput = 0;
    float previousInput = samples[0];
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float x = samples[i];
        const float y = a * (previousOutput + x - previousInput);
        samples[i] = y;
        previousInput = x;
        previousOutput = y;
    }
}

}  // namespace teglo::AudioPostProcessor
