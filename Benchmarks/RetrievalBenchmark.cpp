// Hybrid retrieval end to end over the memory database: p50 and p95 of one retrieval on stores
// of 10,000 and 100,000 captured records, without vectors (the memory server: no embedder) and
// with one 512-float vector per record (the on-device embedder for the question), for a keyword
// question, a time question and a question that names someone.
//
// The stores are built once per size in a temporary folder: synthetic text spread over the last
// 60 days, with "atlas", "pricing" and "review" in about one record in twenty, ten and eight,
// and "Priya Raman" in one in a hundred.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelAI/Embeddings/NLEmbeddingProvider.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kDay = 86400;
const Date kNow(800000000);  // the questions are asked an hour after the newest record

fs::path benchFolder() { return bench::temporaryFolder("daxel-retrieval-bench-"); }

struct Corpus {
    std::mt19937_64 rng{7};
    std::vector<std::string> vocabulary = bench::syllableWords();
    SourceRecord record(int64_t index, int64_t count) {
        std::uniform_int_distribution<size_t> word(0, vocabulary.size() - 1);
        std::uniform_real_distribution<double> chance(0, 1);
        std::string text;
        const int words = 40 + static_cast<int>(rng() % 80);
        for (int i = 0; i < words; ++i) text += vocabulary[word(rng)] + (i % 12 == 11 ? ". " : " ");
        if (chance(rng) < 0.05) text += "atlas ";
        if (chance(rng) < 0.10) text += "pricing ";
        if (chance(rng) < 0.12) text += "review ";
        if (chance(rng) < 0.01) text += "Priya Raman said the launch moves ";
        SourceRecord r;
        r.id = TypedID<SourceRecord>("src-" + std::to_string(index));
        r.capturedAt = kNow.adding(-kDay * 60 * static_cast<double>(count - index) / static_cast<double>(count) - 3600);
        r.lastSeenAt = r.capturedAt;
        r.seenCount = 1;
        const char* apps[][2] = {{"com.tinyspeck.slack", "Slack"}, {"com.apple.mail", "Mail"},
                                 {"com.microsoft.VSCode", "Visual Studio Code"}, {"com.apple.Notes", "Notes"}};
        const auto& app = apps[index % 4];
        r.app = AppIdentity{app[0], app[1], std::nullopt};
        r.windowTitle = "Window " + std::to_string(index % 500);
        r.text = std::move(text);
        r.contentHash = "hash-" + r.id.rawValue;
        return r;
    }
};

std::vector<float> randomUnitVector(std::mt19937_64& rng) {
    std::normal_distribution<float> dist;
    std::vector<float> v(512);
    for (auto& x : v) x = dist(rng);
    return *VectorMath::normalized(v);
}

std::shared_ptr<NLEmbeddingProvider> embedder() {
    static const auto shared = std::make_shared<NLEmbeddingProvider>("en", 1000, 8);
    return shared;
}

/// A store with `count` records and, when asked for, one vector of the embedder's model each.
std::shared_ptr<SQLiteMemoryStore> store(int64_t count) {
    static std::map<int64_t, std::shared_ptr<SQLiteMemoryStore>> stores;
    auto& slot = stores[count];
    if (slot) return slot;
    slot = std::make_shared<SQLiteMemoryStore>(
        StoreLocation::file(benchFolder() / ("retrieval-" + std::to_string(count) + ".sqlite")), false,
        std::make_shared<FixedWallClock>(kNow));
    Corpus corpus;
    for (int64_t start = 0; start < count; start += 5000)
        slot->write([&](Database& db) {
            for (int64_t i = start; i < std::min(count, start + 5000); ++i) SourceRows::insert(corpus.record(i, count), db);
        });
    std::mt19937_64 rng(3);
    const std::string model = embedder()->modelID();
    for (int64_t start = 0; start < count; start += 10000)
        slot->writeResettingVectors([&](Database& db) {
            for (int64_t i = start; i < std::min(count, start + 10000); ++i)
                db.execute("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, content_hash, "
                           "updated_at) VALUES ('source', ?, ?, 512, ?, 'h', ?)",
                           {"src-" + std::to_string(i), model, DatabaseBlob(VectorMath::encode(randomUnitVector(rng))),
                            kNow});
        });
    slot->databaseWriter().checkpoint(CheckpointMode::truncate);
    return slot;
}

using bench::percentile;

const char* const kQuestions[] = {"atlas pricing review", "what did I do last Tuesday",
                                  "What did Priya Raman say about the launch?"};

/// Arguments: records, vectors (0 or 1), question (0 keyword, 1 time, 2 name).
void BM_Retrieve(benchmark::State& state) {
    const int64_t count = state.range(0);
    const bool withVectors = state.range(1) != 0;
    const char* question = kQuestions[state.range(2)];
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
}
BENCHMARK(BM_Retrieve)
    ->ArgsProduct({{10000, 100000}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"records", "vectors", "question"})
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
