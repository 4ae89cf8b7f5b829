#pragma once
// A recording with a known slot sequence for the synthetic Sortformer: quiet noise bursts
// (slot 0) and loud ones (slot 1) between silences, and the model's level thresholds calibrated
// on the very front end the diarizer runs.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Support/SyntheticSortformer.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace teglo::testing {

/// Deterministic noise of amplitude `amplitude`.
inline std::vector<float> sortformerNoise(size_t samples, float amplitude, uint32_t seed = 7) {
    std::vector<float> out(samples);
    for (auto& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

inline float sortformerMeanLevel(const std::vector<float>& audio) {
    auto mel = makeSortformerMelSpectrogram(SortformerConfig::defaultPreset());
    const auto flat = mel->computeFlatTransposed(audio, 0, AudioMelSpectrogram::PaddingMode::center);
    double sum = 0;
    size_t count = 0;
    for (int f = 10; f < flat.melLength - 10; ++f)
        for (int b = 0; b < 128; ++b, ++count) sum += flat.mel[static_cast<size_t>(f * 128 + b)];
    return static_cast<float>(sum / static_cast<double>(count));
}

/// Quiet sortformerNoise (slot 0) and loud sortformerNoise (slot 1) with silences between: 12 s.
inline std::vector<float> twoSpeakerRecording() {
    std::vector<float> out;
    const auto add = [&](double seconds, float amplitude) {
        const auto n = static_cast<size_t>(seconds * 16000);
        auto part = amplitude == 0 ? std::vector<float>(n, 0.0f) : sortformerNoise(n, amplitude, static_cast<uint32_t>(out.size() + 1));
        out.insert(out.end(), part.begin(), part.end());
    };
    add(1.0, 0);
    add(3.0, 0.02f);
    add(1.0, 0);
    add(3.0, 0.4f);
    add(2.0, 0.02f);
    add(2.0, 0);
    return out;
}

inline SyntheticSortformer::Options calibratedOptions(SyntheticSortformer::Options options = {}) {
    const float quiet = sortformerMeanLevel(sortformerNoise(16000, 0.02f));
    const float loud = sortformerMeanLevel(sortformerNoise(16000, 0.4f));
    options.silence = (quiet + std::log(5.9604645e-8f)) / 2;
    options.split = (quiet + loud) / 2;
    return options;
}

}  // namespace teglo::testing
