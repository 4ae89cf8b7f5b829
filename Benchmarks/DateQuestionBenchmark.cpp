// Date questions of the activity listing over stores of 10,000 and 100,000 captured records
// (1,000,000 with DAXEL_BENCH_FULL=1) spread over a year, one in ten seen again up to three weeks
// after its capture: "yesterday", one day 46 days back, a week and a month, each with a limit of
// 50, the mean and the 95th percentile. Beside each, in the same run: a single indexed range read
// of the records last seen in the interval (the floor), and the overlap statement that walks every
// newer sighting (the earlier way).
//
// Each size's store is built once per run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;

constexpr double kDay = 86400;
constexpr double kYearStart = 780000000;  // seconds since 2001, late 2025
constexpr double kNow = kYearStart + 365 * kDay;
constexpr int64_t kLimit = 50;

std::shared_ptr<SQLiteMemoryStore> storeOf(int64_t sources) {
    static std::map<int64_t, std::shared_ptr<SQLiteMemoryStore>> opened;
    if (auto it = opened.find(sources); it != opened.end()) return it->second;
    const fs::path path =
        bench::temporaryFolder("daxel-date-bench-") / ("store-" + std::to_string(sources) + ".sqlite");
    bench::builtDatabase(path, "dates-" + std::to_string(sources), [&](const fs::path& file) {
        SQLiteMemoryStore store(StoreLocation::file(file), false, std::make_shared<SystemWallClock>());
        const auto words = bench::syllableWords();
        std::mt19937_64 rng(5);
        const double step = 365 * kDay / static_cast<double>(sources);
        for (int64_t start = 0; start < sources; start += 10000)
            store.write([&](Database& db) {
                for (int64_t i = start; i < std::min(sources, start + 10000); ++i) {
                    SourceRecord r;
                    r.id = TypedID<SourceRecord>("src-" + std::to_string(i));
                    r.capturedAt = Date(kYearStart + static_cast<double>(i) * step);
                    r.lastSeenAt = rng() % 10 == 0 ? r.capturedAt.adding(static_cast<double>(rng() % 21) * kDay +
                                                                         static_cast<double>(rng() % 86400))
                                                   : r.capturedAt;
                    r.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
                    for (int w = 0; w < 30; ++w) r.text += words[rng() % words.size()] + " ";
                    r.contentHash = "hash-" + r.id.rawValue;
                    SourceRows::insert(r, db);
                }
            });
    });
    auto store = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(path), false,
                                                     std::make_shared<SystemWallClock>());
    store->commitFullText();  // built by long writes, or kept from before its index was kept beside it
    opened[sources] = store;
    return store;
}

DateInterval question(int64_t which) {
    switch (which) {
        case 0: return DateInterval{Date(kNow - kDay), kDay - 0.001};        // yesterday
        case 1: return DateInterval{Date(kNow - 46 * kDay), kDay - 0.001};   // 46 days back
        case 2: return DateInterval{Date(kNow - 60 * kDay), 7 * kDay};       // a week
        default: return DateInterval{Date(kNow - 200 * kDay), 30 * kDay};    // a month
    }
}
const char* questionName(int64_t which) {
    static const char* names[] = {"yesterday", "one day 46 days back", "a week", "a month"};
    return names[which];
}

// Arguments: sources, question, way (0 the listing, 1 a single range read, 2 the earlier overlap walk).
void BM_DateQuestion(benchmark::State& state) {
    auto store = storeOf(state.range(0));
    const DateInterval within = question(state.range(1));
    const int64_t way = state.range(2);
    size_t found = 0;
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (way == 0) {
            found = store->activity({within, std::nullopt, std::nullopt, std::nullopt, kLimit}).size();
        } else {
            const std::string condition = way == 1 ? "s.last_seen_at >= ? AND s.last_seen_at <= ?"
                                                   : "s.last_seen_at >= ? AND s.captured_at <= ?";
            found = store->read([&](Database& db) {
                return db.fetchAll("SELECT " + SourceRows::columns("s") + " FROM source_records s WHERE " + condition +
                                       "\nORDER BY s.last_seen_at DESC, s.seq DESC LIMIT ?",
                                   {within.start, within.end(), kLimit}, SourceRows::decode);
            }).size();
        }
        benchmark::DoNotOptimize(found);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["p95_ms"] = 1000 * bench::percentile(seconds, 0.95);
    state.SetLabel(std::string(questionName(state.range(1))) +
                   (way == 0 ? "" : way == 1 ? ", single range read (floor)" : ", overlap walk (earlier)"));
}

void arguments(benchmark::internal::Benchmark* b) {
    for (int64_t n : bench::storeSizes())
        for (int64_t q = 0; q < 4; ++q)
            for (int64_t way = 0; way < 3; ++way) b->Args({n, q, way});
}

}  // namespace

BENCHMARK(BM_DateQuestion)->Apply(arguments)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
