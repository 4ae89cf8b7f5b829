#include "TegloAudio/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3LatentSampler.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace teglo::Supertonic3LatentSampler {

float systemRandom() {
    thread_local std::mt19937 generator{std::random_device{}()};
    thread_local std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    float value = uniform(generator);
    // The distribution may round up to 1.0 in single precision; the source promises [0, 1).
    while (value >= 1.0f) value = uniform(generator);
    return value;
}

int64_t frameCount(float duration, int64_t sampleRate, int64_t frameSize) {
    const auto samples = static_cast<int64_t>(duration * static_cast<float>(sampleRate));
    // A negative duration has no frames (rather than a negative count).
    return samples <= 0 ? 0 : (samples + frameSize - 1) / frameSize;
}

std::vector<float> mask(const std::vector<int64_t>& lengths, int64_t maxLen) {
    std::vector<float> out(lengths.size() * static_cast<std::size_t>(std::max<int64_t>(maxLen, 0)), 0.0f);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i * static_cast<std::size_t>(maxLen)),
                    std::clamp<int64_t>(lengths[i], 0, maxLen), 1.0f);
    return out;
}

NoisyLatent sampleNoisyLatent(const std::vector<float>& durations, int64_t sampleRate, int64_t baseChunkSize,
                              int64_t chunkCompress, int64_t latentDim, const RandomSource& rng) {
    const auto bsz = static_cast<int64_t>(durations.size());
    const float longest = durations.empty() ? 0.0f : *std::max_element(durations.begin(), durations.end());
    const int64_t frameSize = baseChunkSize * chunkCompress;
    const int64_t frames = frameCount(longest, sampleRate, frameSize);
    const int64_t channels = latentDim * chunkCompress;

    NoisyLatent result;
    result.dims = {bsz, channels, frames};
    result.noisyLatent.resize(static_cast<std::size_t>(bsz * channels * frames));
    constexpr float twoPi = 6.283185f;
    for (auto& value : result.noisyLatent) {
        const float u1 = rng();
        const float u2 = rng();
        value = std::cos(twoPi * u2) * std::sqrt(-2.0f * std::log(std::max(u1, 0.0001f)));
    }
    std::vector<int64_t> lengths;
    lengths.reserve(durations.size());
    for (float duration : durations) lengths.push_back(frameCount(duration, sampleRate, frameSize));
    result.latentMask = mask(lengths, frames);
    for (int64_t b = 0; b < bsz; ++b) {
        const int64_t own = std::max<int64_t>(lengths[static_cast<std::size_t>(b)], 0);
        if (own >= frames) continue;
        for (int64_t c = 0; c < channels; ++c) {
            auto* row = result.noisyLatent.data() + (b * channels + c) * frames;
            std::fill(row + own, row + frames, 0.0f);
        }
    }
    return result;
}

}  // namespace teglo::Supertonic3LatentSampler
