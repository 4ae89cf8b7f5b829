// The embedding backfill over stores of 10,000 and 100,000 captured records (1,000,000 with
// DAXEL_BENCH_FULL=1): the time to read the next batch of four pending sources with 0, 10%, 50%
// and 90% of them embedded, from the store's queue and, beside it in the same run, from the scan
// of the target table that skips every embedded row; and the items per second of a whole
// backfill (reads, stand-in vectors, writes) over its first and last 2,000 items; and a model's
// first vector write with captures arriving meanwhile, beside the whole queue filled in one write.
//
// Each size's store is built once per run; every embedded share is reached on a fresh copy.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <thread>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "CaptureProbe.hpp"
#include "DaxelStore/Database/StoreSchema.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Vectors/EmbeddingTexts.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int64_t kBatch = 4;
const std::string kModel = "bench-model";

std::unique_ptr<SQLiteMemoryStore> openStore(const fs::path& file) {
    return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, std::make_shared<SystemWallClock>());
}

/// The template store of `sources` records with Zipf-worded texts, built once per size: the
/// first 10,000 records are written one by one, the rest are copies of them made by SQL in
/// blocks of 10,000 (new identifiers, times and hashes; the same texts), so that a million
/// records take minutes. The queue's fill reads row numbers, not texts.
fs::path templateFile(int64_t sources) {
    static std::map<int64_t, fs::path> built;
    if (auto it = built.find(sources); it != built.end()) return it->second;
    constexpr int64_t kWritten = 10000;
    const fs::path path =
        bench::temporaryFolder("daxel-backfill-bench-") / ("template-" + std::to_string(sources) + ".sqlite");
    bench::builtDatabase(path, "backfill-blocks-" + std::to_string(sources), [&](const fs::path& file) {
        auto store = openStore(file);
        const auto words = bench::syllableWords();
        std::mt19937_64 rng(11);
        std::vector<double> weights;
        for (size_t i = 0; i < words.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
        std::discrete_distribution<size_t> zipf(weights.begin(), weights.end());
        const int64_t written = std::min(sources, kWritten);
        store->write([&](Database& db) {
            for (int64_t i = 0; i < written; ++i) {
                SourceRecord r;
                r.id = TypedID<SourceRecord>("src-" + std::to_string(i));
                r.capturedAt = r.lastSeenAt = Date(700000000.0 + static_cast<double>(i));
                r.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
                r.windowTitle = "Inbox " + std::to_string(i % 300);
                for (int w = 0; w < 60; ++w) r.text += words[zipf(rng)] + " ";
                r.contentHash = "hash-" + r.id.rawValue;
                SourceRows::insert(r, db);
            }
        });
        // Copies of the written records ?1 rows on, their times ?1 seconds later (in the
        // store's own text form of a time).
        const std::string copy =
            "INSERT INTO source_records (id, kind, captured_at, last_seen_at, seen_count, app_bundle_id, app_name,\n"
            "  window_title, url, url_host, document_path, text, content_hash, redaction_count, extraction_state,\n"
            "  extraction_attempts, extracted_at, extractor_version, metadata_json)\n"
            "SELECT 'src-' || (seq - 1 + ?1), kind, strftime('%Y-%m-%d %H:%M:%f', captured_at, ?3),\n"
            "  strftime('%Y-%m-%d %H:%M:%f', last_seen_at, ?3), seen_count, app_bundle_id, app_name, window_title,\n"
            "  url, url_host, document_path, text, 'hash-src-' || (seq - 1 + ?1), redaction_count, extraction_state,\n"
            "  extraction_attempts, extracted_at, extractor_version, metadata_json\n"
            "FROM source_records WHERE seq <= ?2";
        for (int64_t start = written; start < sources; start += kWritten) {
            store->write([&](Database& db) {
                db.execute(copy, {start, std::min(kWritten, sources - start), "+" + std::to_string(start) + " seconds"});
            });
            // Passive: the search index's catch-up reads beside the writer, which a truncation
            // would wait for and then fail on.
            if ((start / kWritten) % 10 == 0) store->databaseWriter().checkpoint(CheckpointMode::passive);
        }
        store->commitFullText();
    });
    built[sources] = path;
    return path;
}

fs::path freshCopy(int64_t sources, const std::string& name) {
    const fs::path folder = bench::temporaryFolder("daxel-backfill-bench-") / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    bench::copyStoreFile(templateFile(sources), folder / "daxel.sqlite");
    return folder / "daxel.sqlite";
}

/// The longest transactions of the store's writer connection while it is installed, each from
/// its BEGIN statement to the end of its COMMIT (with any checkpoint the commit ran): of every
/// write, which is the longest any other write waited behind one, and of the writes that filled
/// the embedding queue; and the pages the longest write wrote and read from the file (what
/// makes a capture's own write long).
class WriteTimer {
public:
    explicit WriteTimer(SQLiteMemoryStore& store) : store_(store) {
        store_.write([this](Database& db) {
            sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &WriteTimer::trace, this);
        });
    }
    struct Longest {
        double write = 0;  ///< seconds
        double fill = 0;
        std::vector<double> fills;  ///< every write that filled the queue, in seconds
        int pagesWritten = 0;       ///< of the longest write
        int pagesRead = 0;          ///< of the longest write, missing from the connection's cache
    };
    /// Removes the tracer; the longest writes seen.
    Longest stop() {
        store_.write([](Database& db) { sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr); });
        return longest_;
    }

private:
    static int trace(unsigned event, void* context, void* statement, void*) {
        auto& self = *static_cast<WriteTimer*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (!sql) return 0;
        const std::string_view text(sql);
        sqlite3* db = sqlite3_db_handle(static_cast<sqlite3_stmt*>(statement));
        int pages = 0, highest = 0;
        if (event == SQLITE_TRACE_STMT && text.starts_with("BEGIN IMMEDIATE")) {
            self.began_ = Clock::now();
            self.filling_ = false;
            sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &pages, &highest, 1);
            sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);
        } else if (event == SQLITE_TRACE_STMT && text.starts_with("INSERT OR IGNORE INTO embedding_queue ")) {
            self.filling_ = true;
        } else if (event == SQLITE_TRACE_PROFILE && text.starts_with("COMMIT") && self.began_) {
            const double took = std::chrono::duration<double>(Clock::now() - *self.began_).count();
            if (took > self.longest_.write) {
                sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &self.longest_.pagesWritten, &highest, 0);
                sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &self.longest_.pagesRead, &highest, 0);
            }
            self.longest_.write = std::max(self.longest_.write, took);
            if (self.filling_) {
                self.longest_.fill = std::max(self.longest_.fill, took);
                self.longest_.fills.push_back(took);
            }
            self.began_.reset();
        }
        return 0;
    }

    SQLiteMemoryStore& store_;
    // Touched only on the writer connection, under its lock.
    std::optional<Clock::time_point> began_;
    bool filling_ = false;
    Longest longest_;
};

/// Stores a stand-in vector for every item.
void embed(SQLiteMemoryStore& store, const std::vector<EmbeddingWorkItem>& items) {
    std::vector<EmbeddingRecord> records;
    records.reserve(items.size());
    for (const auto& item : items)
        records.push_back(EmbeddingRecord{item.target, kModel, {1.0f, 0.5f, 0.25f}, item.contentHash, Date(800000000)});
    store.upsertEmbeddings(records);
}

/// Embeds the first `count` pending sources in large batches, so the shares are reached fast.
void embedFirst(SQLiteMemoryStore& store, int64_t count) {
    for (int64_t done = 0; done < count;) {
        auto items =
            store.itemsNeedingEmbedding(kModel, {SearchTargetKind::source}, std::min<int64_t>(2000, count - done));
        if (items.empty()) break;
        done += static_cast<int64_t>(items.size());
        embed(store, items);
    }
}

/// The scan of the target table that skips every embedded row: the reference.
std::vector<std::string> scannedBatch(SQLiteMemoryStore& store) {
    return store.read([](Database& db) {
        return db.fetchTexts(
            "SELECT t.id FROM source_records t WHERE NOT EXISTS (SELECT 1 FROM embeddings e\n"
            "            WHERE e.target_type = 'source' AND e.target_id = t.id AND e.model_id = ?)"
            " ORDER BY t.last_seen_at DESC, t.seq DESC LIMIT ?",
            {kModel, kBatch});
    });
}

// Arguments: sources, embedded per mille, 1 for the store's queue or 0 for the scan.
void BM_BatchRead(benchmark::State& state) {
    const int64_t sources = state.range(0);
    const int64_t embedded = sources * state.range(1) / 1000;
    const bool queue = state.range(2) == 1;
    auto store = openStore(freshCopy(sources, "batch-read"));
    // The queue starts with the first stored vector; the scan reads the same file.
    embedFirst(*store, std::max<int64_t>(embedded, 1));
    for (auto _ : state) {
        if (queue)
            benchmark::DoNotOptimize(store->itemsNeedingEmbedding(kModel, {SearchTargetKind::source}, kBatch));
        else
            benchmark::DoNotOptimize(scannedBatch(*store));
    }
    state.counters["embedded"] = static_cast<double>(embedded);
    state.SetLabel(queue ? "queue" : "scan (reference)");
}

// A whole backfill in batches of four: items per second over the first and the last 2,000
// items, and the time of the first write, which fills the queue.
void BM_Backfill(benchmark::State& state) {
    const int64_t sources = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = openStore(freshCopy(sources, "backfill"));
        state.ResumeTiming();
        const auto start = Clock::now();
        Clock::time_point firstWindowEnd{}, lastWindowStart{};
        double firstWriteSeconds = 0;
        int64_t done = 0;
        while (true) {
            auto items = store->itemsNeedingEmbedding(kModel, {SearchTargetKind::source}, kBatch);
            if (items.empty()) break;
            const auto before = Clock::now();
            embed(*store, items);
            if (done == 0) firstWriteSeconds = std::chrono::duration<double>(Clock::now() - before).count();
            done += static_cast<int64_t>(items.size());
            if (done >= 2000 && firstWindowEnd == Clock::time_point{}) firstWindowEnd = Clock::now();
            if (done >= sources - 2000 && lastWindowStart == Clock::time_point{}) lastWindowStart = Clock::now();
        }
        const auto end = Clock::now();
        state.counters["items"] = static_cast<double>(done);
        state.counters["first_write_ms"] = firstWriteSeconds * 1e3;
        state.counters["start_items_per_s"] = 2000 / std::chrono::duration<double>(firstWindowEnd - start).count();
        state.counters["end_items_per_s"] = 2000 / std::chrono::duration<double>(end - lastWindowStart).count();
    }
}

// A model's first vector write while captures keep arriving: the call's time, the longest
// transaction of the writer meanwhile (the start's slices and the captures' own writes) and how
// long the captures waited,
// for the store's start of the queue in short writes (0) and, as the references, the fill of the
// whole queue in one write (1) and the captures alone for a second per 100,000 sources, with no
// vector write (2: what the captures wait for their own index's merges).
void BM_FirstVectorWrite(benchmark::State& state) {
    const int64_t sources = state.range(0);
    const bool oneWrite = state.range(1) == 1;
    const bool capturesAlone = state.range(1) == 2;
    std::vector<double> callSeconds, waits;
    WriteTimer::Longest longest;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path copy = freshCopy(sources, "first-write");
        // The copy's pages reach the disk before the store opens: the captures' commits would
        // otherwise wait behind their write-back (a second and more at a million sources),
        // which is the copy's cost, not the store's.
        ::sync();
        auto store = openStore(copy);
        auto items = store->itemsNeedingEmbedding(kModel, {SearchTargetKind::source}, kBatch);
        bench::CaptureProbe probe(*store);
        WriteTimer writes(*store);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        const auto start = Clock::now();
        if (oneWrite)
            store->write([](Database& db) {
                db.execute("INSERT INTO embedding_queue_models (model_id) VALUES (?)", {kModel});
                for (const auto& fill : StoreSchema::embeddingQueueFill("m.model_id = ?")) db.execute(fill, {kModel});
            });
        if (capturesAlone) std::this_thread::sleep_for(std::chrono::milliseconds(sources / 100));
        else embed(*store, items);
        callSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto w = probe.stop();
        const auto seen = writes.stop();
        if (seen.write > longest.write) {
            longest.pagesWritten = seen.pagesWritten;
            longest.pagesRead = seen.pagesRead;
        }
        longest.write = std::max(longest.write, seen.write);
        longest.fill = std::max(longest.fill, seen.fill);
        longest.fills.insert(longest.fills.end(), seen.fills.begin(), seen.fills.end());
        waits.insert(waits.end(), w.begin(), w.end());
        if (!capturesAlone && !store->read([](Database& db) { return EmbeddingTexts::isQueued(kModel, db); }))
            state.SkipWithError("the queue was not complete after the first write");
        // Every source without the model's vector is queued, the captures meanwhile too.
        const auto [queued, pending] = store->read([](Database& db) {
            return std::pair{
                db.fetchInt64("SELECT count(*) FROM embedding_queue WHERE model_id = ?", {kModel}).value_or(-1),
                db.fetchInt64("SELECT count(*) FROM source_records s WHERE NOT EXISTS (SELECT 1 FROM embeddings e\n"
                              "  WHERE e.target_type = 'source' AND e.target_id = s.id AND e.model_id = ?)",
                              {kModel})
                    .value_or(-2)};
        });
        if (!capturesAlone && queued != pending) state.SkipWithError("the queue does not hold every pending source");
        state.ResumeTiming();
    }
    state.counters["call_ms_p50"] = 1000 * bench::percentile(callSeconds, 0.5);
    state.counters["capture_wait_p50_ms"] = 1000 * bench::percentile(waits, 0.5);
    state.counters["capture_wait_p99_ms"] = 1000 * bench::percentile(waits, 0.99);
    state.counters["capture_wait_max_ms"] = 1000 * bench::percentile(waits, 1.0);
    state.counters["captures"] = static_cast<double>(waits.size());
    state.counters["longest_write_ms"] = 1000 * longest.write;
    state.counters["longest_write_pages_written"] = longest.pagesWritten;
    state.counters["longest_write_pages_read"] = longest.pagesRead;
    state.counters["longest_fill_write_ms"] = 1000 * longest.fill;
    state.counters["fill_write_p99_ms"] = 1000 * bench::percentile(longest.fills, 0.99);
    state.counters["fill_writes"] = static_cast<double>(longest.fills.size());
    state.counters["fill_writes_over_50ms"] = static_cast<double>(
        std::count_if(longest.fills.begin(), longest.fills.end(), [](double s) { return s > 0.05; }));
    state.SetLabel(oneWrite ? "one write (reference)" : capturesAlone ? "captures alone (reference)" : "short writes");
}

void batchReadArguments(benchmark::internal::Benchmark* b) {
    for (int64_t n : bench::storeSizes())
        for (int64_t share : {0, 100, 500, 900})
            for (int64_t queue : {1, 0}) b->Args({n, share, queue});
}

void backfillArguments(benchmark::internal::Benchmark* b) {
    for (int64_t n : bench::storeSizes()) b->Args({n});
}

}  // namespace

BENCHMARK(BM_BatchRead)->Apply(batchReadArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backfill)->Apply(backfillArguments)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FirstVectorWrite)
    ->ArgNames({"sources", "mode"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int64_t n : bench::storeSizes())
            for (int64_t mode : {0, 1, 2}) b->Args({n, mode});
    })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
