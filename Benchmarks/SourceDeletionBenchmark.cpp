// Deleting evidence from a store of 10,000 and 100,000 (and 1,000,000 with DAXEL_BENCH_FULL=1)
// captured records, each cited by one memory, with 5,000 entities citing twenty records each
// and 10,000 relations between them: deleting 1 and 10,000 records, the time of the call and
// how long captures arriving meanwhile wait (one close after another, one every 20 ms, and one
// right after another with no pause at all, which leaves the log no moment without a reader);
// then the full-text purge the deletion left owed, its own time (and, within it, the Xapian
// shards' rewrite), the captures' waits during it (p50, p95, p99, longest; in all, and beside
// the index's part and FTS5's merge slices each on its own) and the largest the
// write-ahead log's file grew meanwhile (and how many purges could not finish), for the purge
// in merge slices the store runs and for the single optimize of every index as the reference;
// and the time to close the store with the purge still owed, and to open it again.
//
// Each size's store is built once per run (its build time is reported; DAXEL_BENCH_STORES keeps
// it between runs, see BenchmarkSupport.hpp); every iteration deletes from a fresh copy of its
// file and full-text index.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "CaptureCorpus.hpp"
#include "CaptureProbe.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Records/DerivedRows.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int64_t kNodes = 5000;
constexpr int64_t kEdges = 10000;

std::string sourceID(int64_t i) { return "src-" + std::to_string(i); }

Provenance extracted(std::vector<EvidenceRef> evidence) {
    return Provenance{ProvenanceOrigin::llmExtraction, "bench", Date(700000000), std::move(evidence)};
}

double buildSeconds = 0;

/// The template database of `sources` records, built once per size.
fs::path templateFile(int64_t sources) {
    static std::map<int64_t, fs::path> built;
    if (auto it = built.find(sources); it != built.end()) return it->second;
    const fs::path file = bench::temporaryFolder("daxel-deletion-bench-") / ("template-" + std::to_string(sources) + ".sqlite");
    buildSeconds = bench::builtDatabase(file, "deletion-" + std::to_string(sources), [&](const fs::path& path) {
        SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<SystemWallClock>());
        const auto words = bench::syllableWords();
        std::mt19937_64 rng(7);
        // One transaction with a page cache that holds the whole file (about 2 kB a record, up
        // to 1 GB), so each page is written to the log once. The temporary storage stays as the
        // store opened it: the store's connections hold temporary tables from their first
        // statement, and SQLite refuses to change where they live inside a transaction (and
        // would drop them outside one).
        store.write([&](Database& db) {
            db.execute("PRAGMA cache_size = -" + std::to_string(std::clamp<int64_t>(sources * 2, 65536, 1 << 20)));
        });
        store.write([&](Database& db) {
            for (int64_t i = 0; i < sources; ++i) {
                SourceRecord r;
                r.id = TypedID<SourceRecord>(sourceID(i));
                r.capturedAt = r.lastSeenAt = Date(700000000.0 + static_cast<double>(i));
                r.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
                r.url = "https://docs.example.com/page/" + std::to_string(i % 2000);
                for (int w = 0; w < 60 + static_cast<int>(rng() % 60); ++w) r.text += words[rng() % words.size()] + " ";
                r.contentHash = "hash-" + r.id.rawValue;
                SourceRows::insert(r, db);
                Memory m;
                m.id = TypedID<Memory>("mem-" + std::to_string(i));
                m.statement = "Memory about " + words[rng() % words.size()] + " " + words[rng() % words.size()];
                m.confidence = Confidence(0.7);
                m.provenance = extracted({EvidenceRef{r.id, "excerpt " + std::to_string(i)}});
                m.createdAt = m.updatedAt = r.capturedAt;
                MemoryRows::insert(m, db);
            }
            for (int64_t n = 0; n < kNodes; ++n) {
                Node node;
                node.id = TypedID<Node>("node-" + std::to_string(n));
                node.name = words[static_cast<size_t>(n) % words.size()] + " " + std::to_string(n);
                node.summary = "Summary of " + node.name;
                std::vector<EvidenceRef> evidence;
                for (int64_t k = 0; k < 20; ++k) evidence.push_back(EvidenceRef{TypedID<SourceRecord>(sourceID((n * 20 + k) % sources))});
                node.provenance = extracted(evidence);
                node.createdAt = node.updatedAt = Date(700000000);
                NodeRows::write(node, db);
            }
            for (int64_t e = 0; e < kEdges; ++e) {
                Edge edge;
                edge.id = TypedID<Edge>("edge-" + std::to_string(e));
                edge.kind = EdgeKind("RELATED_TO");
                edge.from = TypedID<Node>("node-" + std::to_string(e % kNodes));
                edge.to = TypedID<Node>("node-" + std::to_string((e * 7 + 1) % kNodes));
                if (edge.from == edge.to) edge.to = TypedID<Node>("node-" + std::to_string((e + 1) % kNodes));
                edge.provenance = extracted({EvidenceRef{TypedID<SourceRecord>(sourceID((e * 10) % sources))}});
                edge.createdAt = edge.updatedAt = Date(700000000);
                db.execute("INSERT OR IGNORE INTO edges (id, kind, from_node_id, to_node_id, layer, confidence, valid_from,"
                           " valid_to, provenance_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           EdgeRows::rowArguments(edge));
                EvidenceTable::insert(EvidenceOwner::edge, edge.id.rawValue, edge.provenance.evidence, edge.updatedAt, db);
            }
        });
        store.commitFullText();
        store.databaseWriter().checkpoint(CheckpointMode::truncate);
    });
    built[sources] = file;
    return file;
}

/// The Zipf-worded store of `sources` captures of 60 to 260 words (CaptureCorpus.hpp), with no
/// memories or graph: the store the capture and rebuild benchmarks measure on.
fs::path zipfTemplateFile(int64_t sources) {
    static std::map<int64_t, fs::path> built;
    if (auto it = built.find(sources); it != built.end()) return it->second;
    const fs::path file = bench::temporaryFolder("daxel-deletion-bench-") / ("zipf-" + std::to_string(sources) + ".sqlite");
    return built[sources] = bench::sharedDatabase(
               file, bench::zipfStoreKey(sources), [&](const fs::path& path) { bench::buildZipfStore(path, sources); },
               buildSeconds);
}

using bench::CaptureProbe;

/// A fresh copy of `source`, its pages on the disk.
fs::path freshCopy(const fs::path& source) {
    const fs::path work = bench::temporaryFolder("daxel-deletion-bench-") / "work.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(work.string() + suffix);
    bench::copyStoreFile(source, work);
    // The copy's pages go to the disk now, not while the deletion writes (at a million records
    // the copy is 2 GB, enough for the kernel to slow the next writer down).
    if (int fd = ::open(work.c_str(), O_RDONLY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return work;
}

/// The store on `file`, with a scheduler that never moves: its purge runs only when the
/// benchmark says so.
std::unique_ptr<SQLiteMemoryStore> openStill(const fs::path& file) {
    return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, std::make_shared<SystemWallClock>(),
                                               std::make_shared<VirtualScheduler>());
}

/// Every tenth record, so that the deleted evidence is spread over the whole index.
std::vector<TypedID<SourceRecord>> spreadIDs(int64_t count, int64_t sources) {
    std::vector<TypedID<SourceRecord>> ids;
    for (int64_t i = 0; i < count; ++i) ids.emplace_back(sourceID((i * 10) % sources + (i * 10) / sources));
    return ids;
}

/// `count` of the store's records evenly apart in the order they were captured.
std::vector<TypedID<SourceRecord>> spreadIDs(int64_t count, SQLiteMemoryStore& store) {
    const auto all = store.read([](Database& db) { return db.fetchTexts("SELECT id FROM source_records ORDER BY rowid"); });
    std::vector<TypedID<SourceRecord>> ids;
    const auto step = all.size() / static_cast<size_t>(count);
    for (size_t i = step / 2; i < all.size() && ids.size() < static_cast<size_t>(count); i += step) ids.emplace_back(all[i]);
    return ids;
}

void latencyCounters(benchmark::State& state, const std::string& prefix, const std::vector<double>& waits) {
    state.counters[prefix + "_p50_ms"] = 1000 * bench::percentile(waits, 0.5);
    state.counters[prefix + "_p95_ms"] = 1000 * bench::percentile(waits, 0.95);
    state.counters[prefix + "_p99_ms"] = 1000 * bench::percentile(waits, 0.99);
    state.counters[prefix + "_max_ms"] = 1000 * bench::percentile(waits, 1.0);
}

/// Arguments: records in the store, records deleted, purge (0 merge slices, 1 one optimize of
/// every index, the reference); captures follow one another after `pause`; on the Zipf store
/// when `zipf`.
void deleteSources(benchmark::State& state, std::chrono::milliseconds pause, bool zipf = false) {
    const int64_t sources = state.range(0);
    const int64_t count = state.range(1);
    const bool optimize = state.range(2) != 0;
    std::vector<double> deletionWaits, purgeSeconds, purgeWaits, indexPurgeSeconds, indexPartWaits, fts5PartWaits;
    std::uintmax_t largestLog = 0;
    int unfinished = 0;
    DeletionReport report;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = openStill(freshCopy(zipf ? zipfTemplateFile(sources) : templateFile(sources)));
        const auto ids = zipf ? spreadIDs(count, *store) : spreadIDs(count, sources);
        auto probe = std::make_unique<CaptureProbe>(*store, pause);
        state.ResumeTiming();
        report = store->deleteSources(ids);
        state.PauseTiming();
        auto waits = probe->stop();
        deletionWaits.insert(deletionWaits.end(), waits.begin(), waits.end());

        probe = std::make_unique<CaptureProbe>(*store, pause);
        const auto purgeStart = Clock::now();
        if (optimize)
            store->write([](Database& db) {
                FTSPurge::purge({FTSPurge::Index::sources, FTSPurge::Index::memories, FTSPurge::Index::nodes,
                                 FTSPurge::Index::chatMessages},
                                db);
            });
        // The Xapian shards' rewrite first, timed on its own; the store's purge then finds it
        // done and times FTS5's merge (or, after the optimize, little more than checkpoints).
        const auto indexStart = Clock::now();
        // A purge that could not finish is counted, the waits beside it still measured.
        if (!store->purgeFullTextIndex()) ++unfinished;
        indexPurgeSeconds.push_back(std::chrono::duration<double>(Clock::now() - indexStart).count());
        // The captures beside the index's part and beside FTS5's (its merge slices), each
        // counted on its own too.
        waits = probe->stop();
        largestLog = std::max(largestLog, probe->largestLog());
        indexPartWaits.insert(indexPartWaits.end(), waits.begin(), waits.end());
        purgeWaits.insert(purgeWaits.end(), waits.begin(), waits.end());
        probe = std::make_unique<CaptureProbe>(*store, pause);
        if (!store->checkpointAfterDeletion()) ++unfinished;
        purgeSeconds.push_back(std::chrono::duration<double>(Clock::now() - purgeStart).count());
        waits = probe->stop();
        largestLog = std::max(largestLog, probe->largestLog());
        fts5PartWaits.insert(fts5PartWaits.end(), waits.begin(), waits.end());
        purgeWaits.insert(purgeWaits.end(), waits.begin(), waits.end());
        store.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(count) + " of " + std::to_string(sources) + (zipf ? " Zipf-worded" : "") + " sources, purge by " +
                   (optimize ? "one optimize (reference)" : "merge slices"));
    state.counters["store_build_s"] = buildSeconds;
    state.counters["purge_ms_p50"] = 1000 * bench::percentile(purgeSeconds, 0.5);
    state.counters["purge_xapian_ms_p50"] = 1000 * bench::percentile(indexPurgeSeconds, 0.5);
    latencyCounters(state, "insert_in_deletion", deletionWaits);
    latencyCounters(state, "insert_in_purge", purgeWaits);
    latencyCounters(state, "insert_in_index_part", indexPartWaits);
    latencyCounters(state, "insert_in_fts5_part", fts5PartWaits);
    state.counters["inserts_in_purge"] = static_cast<double>(purgeWaits.size());
    state.counters["log_in_purge_max_mb"] = static_cast<double>(largestLog) / (1 << 20);
    state.counters["purges_unfinished"] = unfinished;
    state.counters["memories_deleted"] = static_cast<double>(report.memoriesDeleted);
    state.counters["nodes_deleted"] = static_cast<double>(report.nodesDeleted);
}
void BM_DeleteSources(benchmark::State& state) { deleteSources(state, std::chrono::milliseconds(2)); }
/// The same with a capture every 20 ms, as a person's typing and switching brings them.
void BM_DeleteSourcesCapturesEvery20ms(benchmark::State& state) { deleteSources(state, std::chrono::milliseconds(20)); }

/// The same with each capture written as soon as the last has returned: the purge must still
/// empty the log, with captures waiting for one short turn of it at most.
void BM_DeleteSourcesCapturesWithoutPause(benchmark::State& state) { deleteSources(state, std::chrono::milliseconds(0)); }

void deletionArguments(benchmark::internal::Benchmark* b, bool full, bool reference = true) {
    for (int64_t n : bench::storeSizes()) {
        if ((n >= 1000000) != full) continue;
        for (int64_t deleted : {int64_t{1}, int64_t{10000}}) {
            if (deleted >= n) continue;
            for (int64_t optimize : {0, 1})
                if (optimize == 0 || reference) b->Args({n, deleted, optimize});
        }
    }
}
BENCHMARK(BM_DeleteSources)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Apply([](benchmark::internal::Benchmark* b) { deletionArguments(b, false); })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSourcesCapturesEvery20ms)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Apply([](benchmark::internal::Benchmark* b) { deletionArguments(b, false); })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// Only the purge the store runs: the reference optimize holds the writer anyway.
BENCHMARK(BM_DeleteSourcesCapturesWithoutPause)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Apply([](benchmark::internal::Benchmark* b) { deletionArguments(b, false, false); })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// A year of memory (with DAXEL_BENCH_FULL=1): built once (minutes), one iteration each.
BENCHMARK(BM_DeleteSources)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Apply([](benchmark::internal::Benchmark* b) { deletionArguments(b, true); })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSourcesCapturesEvery20ms)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Apply([](benchmark::internal::Benchmark* b) { deletionArguments(b, true); })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSourcesCapturesWithoutPause)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Apply([](benchmark::internal::Benchmark* b) { deletionArguments(b, true, false); })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// The same on the Zipf store of 60 to 260 words a capture, with a capture every 20 ms: the
/// merge-slice purge only, at 100,000 records (and 1,000,000 with DAXEL_BENCH_FULL=1).
void BM_DeleteSourcesFromZipfStoreCapturesEvery20ms(benchmark::State& state) {
    deleteSources(state, std::chrono::milliseconds(20), true);
}
BENCHMARK(BM_DeleteSourcesFromZipfStoreCapturesEvery20ms)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int64_t n : bench::storeSizes())
            if (n >= 100000)
                for (int64_t deleted : {int64_t{1}, int64_t{10000}}) b->Args({n, deleted, 0});
    })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// Closing the store right after deleting one record, its purge still owed, and opening it
/// again: neither waits for the whole purge (the reopened store resumes it in the background).
void BM_CloseWithPurgeOwed(benchmark::State& state) {
    const int64_t sources = state.range(0);
    std::vector<double> closeSeconds, openSeconds;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path work = freshCopy(templateFile(sources));
        auto store = openStill(work);
        store->deleteSources(spreadIDs(1, sources));
        state.ResumeTiming();
        auto start = Clock::now();
        store.reset();
        closeSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        store = openStill(work);
        openSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        state.counters["purge_left_for_later"] = store->deletionCheckpointPending() ? 1 : 0;
        store.reset();
        state.ResumeTiming();
    }
    state.counters["close_ms_max"] = 1000 * bench::percentile(closeSeconds, 1.0);
    state.counters["open_ms_max"] = 1000 * bench::percentile(openSeconds, 1.0);
}
BENCHMARK(BM_CloseWithPurgeOwed)
    ->ArgName("records")
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int64_t n : bench::storeSizes()) b->Arg(n);
    })
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
