// The non-model work of the Cohere, SenseVoice and Paraformer recognisers: the Cohere log-mel
// front end on 35 s of audio beside the toolkit's shared front end on the same audio; the
// per-frame argmax over 1800 frames of a 25000-entry vocabulary beside a plain std::max_element
// loop over the same scores; and Paraformer's integrate-and-fire over 1800 rows of 512.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TegloAudio/ASR/Cohere/CohereMelFrontEnd.hpp"
#include "TegloAudio/ASR/Paraformer/ParaformerManager.hpp"
#include "TegloAudio/ASR/Shared/LogitsArgmax.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace {

constexpr int kRate = 16000;
constexpr int64_t kFrames = 1800, kVocabulary = 25000, kWidth = 512;

uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

std::vector<float> thirtyFiveSeconds() {
    std::vector<float> s(size_t(35 * kRate));
    uint32_t state = 11;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.3 * std::sin(2 * M_PI * 220 * double(i) / kRate)) + 0.05f * (float(nextRandom(state)) / float(1 << 24) - 0.5f);
    return s;
}

void CohereMelOf35Seconds(benchmark::State& state) {
    const teglo::CohereMelFrontEnd mel(teglo::CohereMelFrontEnd::Config{});
    const auto audio = thirtyFiveSeconds();
    for (auto _ : state) {
        auto out = mel.compute(audio);
        benchmark::DoNotOptimize(out.mel.data());
    }
}

void SharedMelOf35Seconds(benchmark::State& state) {
    teglo::AudioMelSpectrogram mel;
    const auto audio = thirtyFiveSeconds();
    for (auto _ : state) {
        auto out = mel.computeFlat(audio);
        benchmark::DoNotOptimize(out.mel.data());
    }
}

std::shared_ptr<teglo::MLMultiArray> randomLogits() {
    auto logits = teglo::MLMultiArray::make({1, kFrames, kVocabulary}, teglo::MLMultiArrayDataType::float32);
    auto* values = static_cast<float*>(logits->dataPointer());
    uint32_t state = 5;
    for (int64_t i = 0; i < kFrames * kVocabulary; ++i) values[i] = float(nextRandom(state)) / float(1 << 24);
    return logits;
}

void ArgmaxPerFrame1800x25000(benchmark::State& state) {
    const auto logits = randomLogits();
    for (auto _ : state) {
        auto ids = teglo::LogitsArgmax::argmaxPerFrame(*logits, kFrames);
        benchmark::DoNotOptimize(ids.data());
    }
}

void MaxElementLoop1800x25000(benchmark::State& state) {
    const auto logits = randomLogits();
    const auto* values = static_cast<const float*>(logits->dataPointer());
    std::vector<int64_t> ids(static_cast<size_t>(kFrames));
    for (auto _ : state) {
        for (int64_t t = 0; t < kFrames; ++t) {
            const float* frame = values + t * kVocabulary;
            ids[size_t(t)] = std::max_element(frame, frame + kVocabulary) - frame;
        }
        benchmark::DoNotOptimize(ids.data());
    }
}

void ParaformerCif1800x512(benchmark::State& state) {
    std::vector<std::vector<float>> rows(static_cast<size_t>(kFrames), std::vector<float>(static_cast<size_t>(kWidth)));
    std::vector<float> alphas(static_cast<size_t>(kFrames));
    uint32_t random = 3;
    for (auto& row : rows)
        for (auto& v : row) v = float(nextRandom(random)) / float(1 << 24) - 0.5f;
    // About one token every three frames.
    for (auto& a : alphas) a = 0.66f * float(nextRandom(random)) / float(1 << 24);
    size_t tokens = 0;
    for (auto _ : state) {
        auto fired = teglo::ParaformerCif::integrateAndFireWithFireFrames(rows, alphas);
        tokens = fired.embeds.size();
        benchmark::DoNotOptimize(fired.embeds.data());
    }
    state.counters["tokens"] = double(tokens);
}

}  // namespace

BENCHMARK(CohereMelOf35Seconds)->Unit(benchmark::kMillisecond);
BENCHMARK(SharedMelOf35Seconds)->Unit(benchmark::kMillisecond);
BENCHMARK(ArgmaxPerFrame1800x25000)->Unit(benchmark::kMillisecond);
BENCHMARK(MaxElementLoop1800x25000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParaformerCif1800x512)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
