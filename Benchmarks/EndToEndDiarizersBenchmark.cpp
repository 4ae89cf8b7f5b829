// The LS-EEND and Nemotron3 diarizers' own per-chunk costs beside their models', all in one run:
// - LS-EEND: one chunk through the feature provider (mel, running mean, chunk and mask) and the
//   output readback, beside the synthetic scripted model's forward pass on the same input;
// - Nemotron3 fast: the state update of one chunk with a full cache and FIFO, which pops 40
//   frames and compresses 304 cache frames;
// - the split graph's projection of 36 × 1024 by 1024 × 512, beside the same cblas_sgemm alone.

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <random>

#include "BenchmarkSupport.hpp"
#include "Support/SyntheticLSEEND.hpp"
#include "TegloAudio/Diarizer/LS-EEND/LSEENDFeatureProvider.hpp"
#include "TegloAudio/Diarizer/Nemotron3/Nemotron3Models.hpp"
#include "TegloAudio/Diarizer/Nemotron3/Nemotron3StateUpdater.hpp"

namespace {

using namespace teglo;

std::vector<float> benchNoise(size_t n, float amplitude) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<float> out(n);
    for (auto& v : out) v = u(rng);
    return out;
}

struct LSEENDBench {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "lseend-bench";
    testing::SyntheticLSEEND network{"bench-lseend", folder / "ls_eend.mlmodelc", testing::SyntheticLSEEND::levelMetadata()};
    LSEENDModel model{folder / "ls_eend.mlmodelc", MLComputeUnits::cpuOnly};
    ~LSEENDBench() { std::filesystem::remove_all(folder); }
};

void LSEENDProviderChunk(benchmark::State& state) {
    LSEENDBench bench;
    LSEENDFeatureProvider provider(bench.model.metadata());
    const auto audio = benchNoise(1600, 0.1f);
    provider.enqueueAudio(benchNoise(176, 0.1f), std::nullopt, true);
    for (auto _ : state) {
        provider.enqueueAudio(audio, std::nullopt, true);
        benchmark::DoNotOptimize(provider.emitNextChunk());
    }
}
BENCHMARK(LSEENDProviderChunk);

void LSEENDModelForward(benchmark::State& state) {
    LSEENDBench bench;
    LSEENDFeatureProvider provider(bench.model.metadata());
    provider.enqueueAudio(benchNoise(1776, 0.1f), std::nullopt, true);
    LSEENDInput* input = provider.emitNextChunk();
    for (auto _ : state) benchmark::DoNotOptimize(bench.model.predict(*input));
}
BENCHMARK(LSEENDModelForward);

void Nemotron3FastUpdate(benchmark::State& state) {
    const auto config = Nemotron3Config::fast();
    const Nemotron3StateUpdater updater(config, std::vector<float>(512, 0.0f));
    Nemotron3StreamingState full(config);
    full.spkcacheLength = 264;
    full.fifoLength = 40;
    full.spkcacheCompressed = true;
    full.spkcache = benchNoise(full.spkcache.size(), 1.0f);
    full.fifo = benchNoise(full.fifo.size(), 1.0f);
    auto preds = benchNoise(full.spkcachePreds.size(), 0.5f);
    for (auto& p : preds) p += 0.5f;
    full.spkcachePreds = preds;
    const int64_t rows = 264 + 40 + 13;
    auto predictions = benchNoise(static_cast<size_t>(rows * 8), 0.5f);
    for (auto& p : predictions) p += 0.5f;
    const auto hires = benchNoise(static_cast<size_t>(rows * 64), 0.5f);
    const auto embs = benchNoise(13 * 512, 1.0f);
    // Every iteration starts from the full state again; restoring it (a copy into the arrays
    // already there) is not the update's cost and is left out of the timing.
    auto s = full;
    for (auto _ : state) {
        state.PauseTiming();
        s = full;
        state.ResumeTiming();
        benchmark::DoNotOptimize(updater.update(s, embs, 13, predictions, hires, 0, 4));
    }
}
BENCHMARK(Nemotron3FastUpdate);

void Nemotron3SplitProjection(benchmark::State& state) {
    const auto chunk = benchNoise(36 * 1024, 1.0f);
    const auto projection = benchNoise(1024 * 512, 0.05f);
    for (auto _ : state) benchmark::DoNotOptimize(Nemotron3Models::project(chunk, 36, projection));
}
BENCHMARK(Nemotron3SplitProjection);

void SgemmAlone(benchmark::State& state) {
    const auto chunk = benchNoise(36 * 1024, 1.0f);
    const auto projection = benchNoise(1024 * 512, 0.05f);
    std::vector<float> out(36 * 512);
    for (auto _ : state) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 36, 512, 1024, 1.0f, chunk.data(), 1024, projection.data(), 512,
                    0.0f, out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(SgemmAlone);

}  // namespace

BENCHMARK_MAIN();
