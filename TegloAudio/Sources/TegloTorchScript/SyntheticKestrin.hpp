#pragma once
// A synthetic Kestrin model pair, written without weights: TorchScript modules with the feature
// names, types and shapes of the text and acoustic models. The text model gives each token a
// chosen duration and the features d[c, k] = id + c / 1000 and asr_tok[c, k] = -id; the acoustic
// model gives noiseGain x "noise" plus featureGain x "en" channel 0 held over each frame's 600
// samples. The vocabulary is the Kokoro engine's synthetic one. The same writer serves the
// tests, the benchmark and tts-demo.

#include <cstdint>
#include <filesystem>
#include <map>

namespace teglo::SyntheticKestrin {

struct Options {
    /// The duration (frames at speed 1) of every token, unless listed below.
    float framesPerToken = 2;
    std::map<int32_t, float> durationOfToken;
    /// "d" as [1, 224, N]; false gives [224, N].
    bool batchedProsody = true;
    float noiseGain = 1;
    float featureGain = 0;
};

/// "KestrinText.mlmodelc", "KestrinAcoustic.mlmodelc" and "vocab.json" in `folder`.
void writeRepository(const std::filesystem::path& folder, const Options& options = {});

}  // namespace teglo::SyntheticKestrin
