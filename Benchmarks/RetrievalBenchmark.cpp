// Hybrid retrieval end to end over the memory database: p50 and p95 of one retrieval on stores
// of 10,000 and 100,000 captured records, without vectors (the memory server: no embedder) and
// with one 512-float vector per record (the on-device embedder for the question), and on a store
// of 1,000,000 records (a year of memory) without vectors, for a keyword question, a time
// question and a question that names someone.
//
// The stores are built once per size in a temporary folder from the synthetic evidence of
// RetrievalCorpus.hpp (each size's build time is reported; DAXEL_BENCH_STORES keeps them
// between runs, see BenchmarkSupport.hpp).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "RetrievalCorpus.hpp"
#include "DaxelAI/Embeddings/NLEmbeddingProvider.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::RetrievalCorpus;
const Date kNow = RetrievalCorpus::kNow;

fs::path benchFolder() { return bench::temporaryFolder("daxel-retrieval-bench-"); }

std::shared_ptr<NLEmbeddingProvider> embedder() {
    static const auto shared = std::make_shared<NLEmbeddingProvider>("en", 1000, 8);
    return shared;
}

/// Seconds each size's store took to build.
std::map<int64_t, double> buildSeconds;

/// A store with `count` records and one vector of the embedder's model each; a store of a
/// million records (a year of memory) holds no vectors, which would take 2 GB.
std::shared_ptr<SQLiteMemoryStore> store(int64_t count) {
    static std::map<int64_t, std::shared_ptr<SQLiteMemoryStore>> stores;
    auto& slot = stores[count];
    if (slot) return slot;
    const auto open = [&](const fs::path& file) {
        slot = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(file), false,
                                                   std::make_shared<FixedWallClock>(kNow));
    };
    const fs::path file = benchFolder() / ("retrieval-" + std::to_string(count) + ".sqlite");
    buildSeconds[count] = bench::builtDatabase(file, "retrieval-" + std::to_string(count), [&](const fs::path& path) {
        open(path);
        RetrievalCorpus::fill(*slot, count, embedder()->modelID(), count < 1000000);
    });
    if (!slot) open(file);
    return slot;
}

using bench::percentile;

/// Arguments: records, vectors (0 or 1), question (0 keyword, 1 time, 2 name).
void BM_Retrieve(benchmark::State& state) {
    const int64_t count = state.range(0);
    const bool withVectors = state.range(1) != 0;
    const char* question = RetrievalCorpus::kQuestions[state.range(2)];
    HybridRetrievalEngine engine(std::make_shared<SQLiteRetrievalStore>(store(count)),
                                 withVectors ? embedder() : nullptr, std::make_shared<FixedWallClock>(kNow),
                                 std::make_shared<const GregorianCalendar>(TimeZone::utc()),
                                 RetrievalTuning::defaultTuning());
    const RetrievalQuery query{question, SearchFilters::unfiltered(), 10, 2, 50};
    engine.retrieve(query, {});  // warm: the vector matrix is loaded, statements prepared
    std::vector<double> millis;
    size_t items = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        items = engine.retrieve(query, {}).items.size();
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = percentile(millis, 0.50);
    state.counters["p95_ms"] = percentile(millis, 0.95);
    state.counters["items"] = static_cast<double>(items);
    state.counters["store_build_s"] = buildSeconds[count];
}
BENCHMARK(BM_Retrieve)
    ->ArgsProduct({{10000, 100000}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"records", "vectors", "question"})
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Retrieve)
    ->ArgsProduct({{1000000}, {0}, {0, 1, 2}})
    ->ArgNames({"records", "vectors", "question"})
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
