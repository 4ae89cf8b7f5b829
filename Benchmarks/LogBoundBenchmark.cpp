// How long the write-ahead log's file grows while long writes go on beside captures: an import
// of an export of 100,000 captured records (1,000,000 with DAXEL_BENCH_FULL=1) into an empty
// store, then the deletion of one application's records (half of them) with `deleteSourcesFrom`,
// then the full-text purge that deletion leaves owed. A capture arrives every 200 ms throughout,
// and a sampler looks at the log's size every 2 ms. Reported: the largest log of each phase in
// MB (against the 256 MB the store bounds it to), the database's size after the import, each
// phase's time and the longest a capture waited. The reference imports the 100,000 records in
// one transaction, as the import did before it committed in parts.
//
// The export is written straight as the files an export holds (Zipf-worded texts of 60 to 260
// words); it and the store live in the temporary folder (TMPDIR) and are removed at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "CaptureCorpus.hpp"
#include "CaptureProbe.hpp"
#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelStore/Database/DatabasePool.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Export/DataImport.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kMB = 1024.0 * 1024.0;

/// "yyyy-MM-dd HH:mm:ss.000" of `seconds` after 2020-01-01 00:00:00.
std::string dateText(int64_t seconds) {
    int64_t days = seconds / 86400 + 18262;  // days from 1970-01-01
    const int64_t rest = seconds % 86400;
    // Days to a civil date (proleptic Gregorian).
    days += 719468;
    const int64_t era = days / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char out[32];
    std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.000", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return out;
}

/// Writes an export of `count` captured records, every other one of "com.example.mail".
void writeExport(const fs::path& folder, int64_t count) {
    fs::create_directories(folder);
    std::ofstream(folder / "manifest.json")
        << R"({"directory":"file:///x/","exportedAt":"2025-01-01T00:00:00Z","files":{},"schemaVersion":")"
        << StoreSchema::allMigrations.back() << "\"}";
    bench::CaptureCorpus corpus;
    std::vector<double> weights;
    for (size_t i = 0; i < corpus.vocabulary.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
    std::discrete_distribution<size_t> zipf(weights.begin(), weights.end());
    std::ofstream out(folder / "source_records.jsonl", std::ios::binary);
    for (int64_t i = 0; i < count; ++i) {
        const bool mail = i % 2 == 0;
        std::string text;
        const int words = 60 + static_cast<int>(corpus.rng() % 201);
        for (int w = 0; w < words; ++w) text += corpus.vocabulary[zipf(corpus.rng)] + " ";
        const std::string date = dateText(i * 30);
        JSONValue::Object row;
        row.emplace("id", JSONValue("src-" + std::to_string(i)));
        row.emplace("kind", JSONValue(std::string("window_text")));
        row.emplace("captured_at", JSONValue(date));
        row.emplace("last_seen_at", JSONValue(date));
        row.emplace("seen_count", JSONValue(int64_t{1}));
        row.emplace("app_bundle_id", JSONValue(std::string(mail ? "com.example.mail" : "com.example.editor")));
        row.emplace("app_name", JSONValue(std::string(mail ? "Mail" : "Editor")));
        row.emplace("window_title", JSONValue("Window " + std::to_string(i % 500)));
        row.emplace("url", JSONValue("https://docs.example.com/page/" + std::to_string(i % 2000)));
        row.emplace("url_host", JSONValue(std::string("docs.example.com")));
        row.emplace("text", JSONValue(std::move(text)));
        row.emplace("content_hash", JSONValue("hash-" + std::to_string(i)));
        row.emplace("redaction_count", JSONValue(int64_t{0}));
        row.emplace("extraction_state", JSONValue(std::string("pending")));
        row.emplace("extraction_attempts", JSONValue(int64_t{0}));
        row.emplace("metadata_json", JSONValue(JSONValue::Object{}));
        out << JSONValue(std::move(row)).serialized(JSONWriteOptions{false, true, true}) << '\n';
    }
}

/// Looks at the log's size every 2 ms until stopped; the largest it saw.
class LogSampler {
public:
    explicit LogSampler(fs::path log)
        : log_(std::move(log)), thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  std::error_code error;
                  if (const auto size = fs::file_size(log_, error); !error) largest_ = std::max(largest_.load(), size);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    double stopMB() {
        thread_.request_stop();
        thread_.join();
        return static_cast<double>(largest_.load()) / kMB;
    }

private:
    fs::path log_;
    std::atomic<std::uintmax_t> largest_{0};
    std::jthread thread_;
};

/// Runs `phase` with captures every 200 ms and the log sampled; its seconds, largest log in MB
/// and longest capture wait in ms.
struct Phase {
    double seconds = 0, logMB = 0, longestWaitMs = 0;
};
template <class F>
Phase measured(SQLiteMemoryStore& store, F&& phase) {
    LogSampler sampler(store.databaseWriter().path() + "-wal");
    bench::CaptureProbe captures(store, std::chrono::milliseconds(200));
    const auto start = Clock::now();
    phase();
    Phase out;
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto waits = captures.stop();
    out.logMB = sampler.stopMB();
    for (double w : waits) out.longestWaitMs = std::max(out.longestWaitMs, w * 1000);
    return out;
}

/// Said as each phase ends, for a run too long to wait for the counters.
void say(const char* phase, const Phase& p) {
    std::fprintf(stderr, "%s: %.1f s, log at most %.1f MB, a capture waited at most %.0f ms\n", phase, p.seconds, p.logMB,
                 p.longestWaitMs);
}

/// `records` captured records imported, then half of them deleted and purged. The reference
/// (`parts` 0) imports in one transaction, as an import did before it committed in parts.
void BM_ImportThenDeleteOneApplication(benchmark::State& state) {
    const int64_t records = state.range(0);
    const bool inParts = state.range(1) != 0;
    const fs::path folder = fs::temp_directory_path() / ("daxel-log-bound-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const auto exportStart = Clock::now();
    writeExport(folder / "export", records);
    state.counters["export_written_s"] = std::chrono::duration<double>(Clock::now() - exportStart).count();
    for (auto _ : state) {
        {
            SQLiteMemoryStore store(StoreLocation::file(folder / "store" / "daxel.sqlite"), false,
                                    std::make_shared<SystemWallClock>());
            const Phase import = measured(store, [&] {
                if (inParts) return store.importAll(folder / "export");
                store.write([&](Database& db) {
                    DataImport::restore(folder / "export", [&](const std::function<void(Database&)>& part) { part(db); },
                                        static_cast<size_t>(records) + 1);
                });
            });
            say("import", import);
            const double databaseMB = static_cast<double>(fs::file_size(folder / "store" / "daxel.sqlite")) / kMB;
            state.counters["bound_mb"] = static_cast<double>(DatabasePool::defaultLogBound) / kMB;
            state.counters["import_s"] = import.seconds;
            state.counters["import_log_max_mb"] = import.logMB;
            state.counters["import_capture_wait_max_ms"] = import.longestWaitMs;
            state.counters["database_mb"] = databaseMB;
            std::fprintf(stderr, "database: %.1f MB\n", databaseMB);
            if (inParts) {
                DeletionReport report;
                const Phase deletion =
                    measured(store, [&] { report = store.deleteSourcesFrom("com.example.mail", std::nullopt); });
                say("deletion", deletion);
                state.counters["deleted"] = static_cast<double>(report.sourcesDeleted);
                state.counters["delete_s"] = deletion.seconds;
                state.counters["delete_log_max_mb"] = deletion.logMB;
                state.counters["delete_capture_wait_max_ms"] = deletion.longestWaitMs;
                const Phase purge = measured(store, [&] {
                    for (int attempt = 0; attempt < 20 && store.deletionCheckpointPending(); ++attempt)
                        store.checkpointAfterDeletion();
                });
                say("purge", purge);
                state.counters["purge_s"] = purge.seconds;
                state.counters["purge_log_max_mb"] = purge.logMB;
                state.counters["purge_capture_wait_max_ms"] = purge.longestWaitMs;
            }
        }
        fs::remove_all(folder / "store");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ImportThenDeleteOneApplication)
    ->ArgNames({"records", "parts"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        b->Args({100000, 0});
        for (int64_t size : bench::storeSizes())
            if (size >= 100000) b->Args({size, 1});
    })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
