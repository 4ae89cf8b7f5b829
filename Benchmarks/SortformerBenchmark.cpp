// The Sortformer diarizer's own costs beside the model's, all in one run:
// - process() on 0.48 s of audio (one window) with a full speaker cache through the synthetic
//   scripted model, beside that model's forward pass alone on the same window, so the
//   toolkit's share (mel frames, packing, state update, timeline) is the difference;
// - compression of a 217-frame speaker cache to 188 frames;
// - DiarizerTimeline::addChunk of 6 finalized and 7 tentative frames of 4 slots.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/SyntheticSortformer.hpp"
#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimeline.hpp"
#include "TegloAudio/Diarizer/Sortformer/SortformerDiarizer.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"

namespace {

using namespace teglo;

std::vector<float> noise(size_t samples, float amplitude, uint32_t seed) {
    std::vector<float> out(samples);
    for (auto& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

struct Stand {
    std::filesystem::path folder = daxel::bench::temporaryFolder("teglo-bench-sortformer-");
    testing::SyntheticSortformer model{"bench-sortformer", folder / "Sortformer.mlpackage", [] {
                                           testing::SyntheticSortformer::Options o;
                                           o.silence = -13.0f;
                                           o.split = -9.0f;
                                           return o;
                                       }()};
    SortformerDiarizer diarizer;
    Stand() {
        AppLogger::setMinimumLevel(AppLogger::Level::error);
        diarizer.initialize(folder / "Sortformer.mlpackage");
        // A minute of turns fills the speaker cache.
        for (int turn = 0; turn < 30; ++turn) diarizer.process(noise(32000, turn % 2 ? 0.4f : 0.02f, turn + 1), std::nullopt);
    }
};

Stand& stand() {
    static Stand s;
    return s;
}

void BM_SortformerProcessChunk(benchmark::State& state) {
    auto& s = stand();
    const auto audio = noise(7680, 0.1f, 5);
    for (auto _ : state) benchmark::DoNotOptimize(s.diarizer.process(audio, std::nullopt));
    state.counters["spkcache"] = static_cast<double>(s.diarizer.state().spkcacheLength);
}
BENCHMARK(BM_SortformerProcessChunk)->Unit(benchmark::kMicrosecond);

void BM_SortformerModelForwardOnly(benchmark::State& state) {
    auto& s = stand();
    const auto config = SortformerConfig::defaultPreset();
    const auto models = SortformerModels::load(config, s.folder / "Sortformer.mlpackage");
    const auto st = s.diarizer.state();
    const std::vector<float> window(112 * 128, -10.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(models.runMainModel(window, 112, st.spkcache, st.spkcacheLength, st.fifo, st.fifoLength, config));
}
BENCHMARK(BM_SortformerModelForwardOnly)->Unit(benchmark::kMicrosecond);

void BM_SortformerCompress217Frames(benchmark::State& state) {
    const auto config = SortformerConfig::defaultPreset();
    const SortformerStateUpdater updater(config);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> p(0, 1);
    SortformerStreamingState full(config);
    full.spkcacheLength = 217;
    full.spkcache.resize(217 * 512);
    for (auto& v : full.spkcache) v = p(random);
    full.spkcachePreds.emplace(217 * 4);
    for (auto& v : *full.spkcachePreds) v = p(random);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = full;
        state.ResumeTiming();
        updater.compressSpkcache(copy);
        benchmark::DoNotOptimize(copy.spkcacheLength);
    }
}
BENCHMARK(BM_SortformerCompress217Frames)->Unit(benchmark::kMicrosecond);

void BM_DiarizerTimelineAddChunk(benchmark::State& state) {
    auto config = DiarizerTimelineConfig::sortformerDefault;
    config.maxStoredFrames = 1000;
    DiarizerTimeline timeline(config);
    std::vector<float> finalized(6 * 4), tentative(7 * 4);
    int64_t chunk = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < finalized.size(); ++i) finalized[i] = ((chunk + static_cast<int64_t>(i / 4)) / 5 + static_cast<int64_t>(i % 4)) % 4 == 0 ? 0.9f : 0.1f;
        for (size_t i = 0; i < tentative.size(); ++i) tentative[i] = i % 4 == static_cast<size_t>(chunk % 4) ? 0.8f : 0.2f;
        benchmark::DoNotOptimize(timeline.addPredictions(finalized, tentative));
        ++chunk;
    }
}
BENCHMARK(BM_DiarizerTimelineAddChunk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
