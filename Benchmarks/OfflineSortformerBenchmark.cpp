// The offline Sortformer diarizer over one hour of audio, through the test support's synthetic
// scripted model, with its own share separated from the model's:
// - the whole of processComplete (front end, every window, stitching, timeline);
// - the windows' forward passes alone (transposition into the input array, the model, readback);
// - stitching and averaging alone: slot matching over every overlap and the writing of every
//   window's predictions into the recording (goal: under 5 ms in total).

#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchmarkSupport.hpp"
#include "Support/SyntheticOfflineSortformer.hpp"
#include "TegloAudio/Diarizer/Sortformer/Offline/OfflineSortformerDiarizer.hpp"
#include "TegloAudio/Diarizer/Sortformer/Offline/SortformerSpeakerStitcher.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerTypes.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/AudioMelFeatures.hpp"

namespace {

using namespace teglo;
using Config = OfflineSortformerConfig;

/// An hour of turns: 7 s of quiet noise, 1 s of silence, 7 s of loud noise, 1 s of silence.
std::vector<float> hourOfTurns() {
    std::vector<float> out(3600 * 16000);
    uint32_t seed = 11;
    for (size_t i = 0; i < out.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const size_t phase = (i / 16000) % 16;
        const float amplitude = phase < 7 ? 0.02f : phase >= 8 && phase < 15 ? 0.4f : 0.0f;
        out[i] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

struct Stand {
    std::filesystem::path folder = daxel::bench::temporaryFolder("teglo-bench-offline-sortformer-");
    testing::SyntheticOfflineSortformer model{"bench-offline-sortformer", folder / "Offline.mlmodelc", [] {
                                                  testing::SyntheticOfflineSortformerOptions o;
                                                  o.silence = -13.0f;
                                                  o.split = -9.0f;
                                                  o.permutations = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}};
                                                  return o;
                                              }()};
    std::vector<float> audio = hourOfTurns();
    OfflineSortformerModels models = OfflineSortformerModels::load({}, folder / "Offline.mlmodelc", MLComputeUnits::cpuOnly);
    std::vector<float> mel;
    int64_t melFrames = 0;
    int64_t frames = 0;
    /// Every window's first mel frame, mel frames and predictions, as the diarizer cuts them.
    struct Window {
        int64_t start;
        int64_t length;
        std::vector<float> predictions;
    };
    std::vector<Window> windows;

    Stand() {
        AppLogger::setMinimumLevel(AppLogger::Level::error);
        auto flat = makeSortformerMelSpectrogram(Config::sampleRate, Config::melFeatures, Config::melStride, Config::melWindow)
                        ->computeFlatTransposed(audio, 0.0f, AudioMelSpectrogram::PaddingMode::center);
        melFrames = flat.melLength;
        mel = std::move(flat.mel);
        frames = (melFrames + Config::subsamplingFactor - 1) / Config::subsamplingFactor;
        const int64_t step = (Config::windowOutputFrames - 100) * Config::subsamplingFactor;
        for (int64_t start = 0;; start += step) {
            const int64_t length = std::min(melFrames - start, Config::windowMelFrames());
            windows.push_back({start, length, {}});
            if (melFrames - start < Config::windowMelFrames() || start + step >= melFrames) break;
        }
        for (auto& w : windows) w.predictions = forward(w);
    }

    std::vector<float> forward(const Window& w) const {
        return models.runOffline(std::span(mel).subspan(static_cast<size_t>(w.start * Config::melFeatures),
                                                        static_cast<size_t>(w.length * Config::melFeatures)),
                                 w.length);
    }
};

Stand& stand() {
    static Stand s;
    return s;
}

void BM_OfflineSortformerHourProcessComplete(benchmark::State& state) {
    auto& s = stand();
    OfflineSortformerDiarizer diarizer;
    diarizer.initialize(s.models);
    for (auto _ : state) benchmark::DoNotOptimize(diarizer.processComplete(s.audio));
    state.counters["windows"] = static_cast<double>(s.windows.size());
    state.counters["frames"] = static_cast<double>(s.frames);
}
BENCHMARK(BM_OfflineSortformerHourProcessComplete)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OfflineSortformerHourForwardOnly(benchmark::State& state) {
    auto& s = stand();
    for (auto _ : state)
        for (const auto& w : s.windows) benchmark::DoNotOptimize(s.forward(w));
    state.counters["windows"] = static_cast<double>(s.windows.size());
}
BENCHMARK(BM_OfflineSortformerHourForwardOnly)->Unit(benchmark::kMillisecond);

void BM_OfflineSortformerHourStitching(benchmark::State& state) {
    auto& s = stand();
    std::vector<float> global(static_cast<size_t>(s.frames * Config::numSpeakers));
    std::vector<bool> written(static_cast<size_t>(s.frames));
    for (auto _ : state) {
        std::fill(global.begin(), global.end(), 0.0f);
        std::fill(written.begin(), written.end(), false);
        for (size_t k = 0; k < s.windows.size(); ++k) {
            const auto& w = s.windows[k];
            const int64_t valid = std::min((w.length + 7) / 8, Config::windowOutputFrames);
            SortformerSpeakerStitcher::stitch(global, written, w.predictions, w.start / 8, valid, k > 0 ? 100 : 0,
                                              Config::numSpeakers);
        }
        benchmark::DoNotOptimize(global.data());
    }
    state.counters["windows"] = static_cast<double>(s.windows.size());
}
BENCHMARK(BM_OfflineSortformerHourStitching)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
