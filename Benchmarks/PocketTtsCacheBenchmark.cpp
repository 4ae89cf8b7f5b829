// The streaming latent engine's per-chunk copy of a prepared voice state: a deep copy of a
// 24-layer key-value cache (combined layout, 4 MiB per layer) beside a memcpy of the same bytes,
// which is its floor.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsKVCacheState.hpp"

namespace {

using namespace teglo;

const PocketTtsSynthesizer::KVCacheState& voiceState() {
    static const auto state = PocketTtsSynthesizer::emptyKVCacheState(24, false);
    return state;
}

void BM_CloneTwentyFourLayerCache(benchmark::State& state) {
    const auto& source = voiceState();
    for (auto _ : state) {
        auto copy = PocketTtsSynthesizer::cloneKVCacheState(source);
        benchmark::DoNotOptimize(copy.caches.back()->dataPointer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 24 * 2 * 512 * 1024 * 4);
}
BENCHMARK(BM_CloneTwentyFourLayerCache)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
    const auto& source = voiceState();
    for (auto _ : state) {
        std::vector<std::vector<char>> copies;
        copies.reserve(source.caches.size());
        for (const auto& cache : source.caches) {
            copies.emplace_back(cache->byteCount());
            std::memcpy(copies.back().data(), cache->dataPointer(), cache->byteCount());
        }
        benchmark::DoNotOptimize(copies.back().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 24 * 2 * 512 * 1024 * 4);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
