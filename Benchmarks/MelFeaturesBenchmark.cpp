// The log-mel front end on 60 s of 16 kHz audio (the models' default features: 512-point frames
// every 160 samples, 128 bands), beside its floor: one real-input KissFFT pass over the same
// 6,001 frames, and beside the complex transform of the same frames the features once took.

#include <benchmark/benchmark.h>
#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace {

constexpr int kRate = 16000, kFFT = 512, kHop = 160;

std::vector<float> sixtySeconds() {
    std::vector<float> s(size_t(60 * kRate));
    uint32_t state = 7;
    for (size_t i = 0; i < s.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        s[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / kRate)) + 0.05f * (float(state >> 8) / float(1 << 24) - 0.5f);
    }
    return s;
}

int frameCount(size_t samples) { return int(samples + 2 * (kFFT / 2) - 400) / kHop + 1; }

void LogMelOfSixtySeconds(benchmark::State& state) {
    teglo::AudioMelSpectrogram mel;
    const auto audio = sixtySeconds();
    int frames = 0;
    for (auto _ : state) {
        auto out = mel.computeFlat(audio);
        frames = out.melLength;
        benchmark::DoNotOptimize(out.mel.data());
    }
    state.counters["frames"] = frames;
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
}

void RealFFTPassOverTheSameFrames(benchmark::State& state) {
    const auto audio = sixtySeconds();
    const int frames = frameCount(audio.size());
    kiss_fftr_cfg cfg = kiss_fftr_alloc(kFFT, 0, nullptr, nullptr);
    std::vector<float> in(kFFT);
    std::vector<kiss_fft_cpx> out(kFFT / 2 + 1);
    for (auto _ : state) {
        for (int t = 0; t < frames; ++t) {
            for (int i = 0; i < kFFT; ++i) {
                const size_t at = size_t(t) * kHop + size_t(i);
                in[size_t(i)] = at < audio.size() ? audio[at] : 0.0f;
            }
            kiss_fftr(cfg, in.data(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
    kiss_fftr_free(cfg);
}

void ComplexFFTPassOverTheSameFrames(benchmark::State& state) {
    const auto audio = sixtySeconds();
    const int frames = frameCount(audio.size());
    kiss_fft_cfg cfg = kiss_fft_alloc(kFFT, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(kFFT), out(kFFT);
    for (auto _ : state) {
        for (int t = 0; t < frames; ++t) {
            for (int i = 0; i < kFFT; ++i) {
                const size_t at = size_t(t) * kHop + size_t(i);
                in[size_t(i)] = {at < audio.size() ? audio[at] : 0.0f, 0.0f};
            }
            kiss_fft(cfg, in.data(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames);
    kiss_fft_free(cfg);
}

}  // namespace

BENCHMARK(LogMelOfSixtySeconds)->Unit(benchmark::kMillisecond);
BENCHMARK(RealFFTPassOverTheSameFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(ComplexFFTPassOverTheSameFrames)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
