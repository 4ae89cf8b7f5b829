// Throughput of the content hash: SHA-256 over byte buffers of typical and large sizes, and the
// hex form over a captured-window-sized text.

#include "DaxelCore/Privacy/SHA256Digest.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void BM_SHA256Hash(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x61);
    for (auto _ : state) benchmark::DoNotOptimize(daxel::SHA256Digest::hash(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SHA256Hash)->Arg(64)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);

void BM_SHA256HexString(benchmark::State& state) {
    std::string text;
    while (text.size() < 4096) text += "The quarterly review moved to Thursday; Mira owns the slides. ";
    for (auto _ : state) benchmark::DoNotOptimize(daxel::SHA256Digest::hexString(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SHA256HexString);

}  // namespace

BENCHMARK_MAIN();
