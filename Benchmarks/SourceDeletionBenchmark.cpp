// Deleting evidence from a store of 100,000 (and 1,000,000) captured records, each cited by one
// memory, with 5,000 entities citing twenty records each and 5,000 relations between them:
// deleting 1 and 10,000 records, the time of the call and how long another write waits for the
// writer meanwhile; then the full-text purge the deletion left owed, its own time and the
// longest wait of the other writer during it, for the purge in merge slices the store runs and
// for the single optimize of every index it replaced.
//
// Each size's store is built once per run (its build time is reported); every iteration deletes
// from a fresh copy of its file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkSupport.hpp"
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
    const auto buildStart = Clock::now();
    const fs::path file = [&] {
        fs::path path = bench::temporaryFolder("daxel-deletion-bench-") / ("template-" + std::to_string(sources) + ".sqlite");
        SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<SystemWallClock>());
        const auto words = bench::syllableWords();
        std::mt19937_64 rng(7);
        // One transaction with a page cache that holds the whole file (about 2 kB a record, up
        // to 1 GB), so each page is written to the log once, and statement journals in memory,
        // which a transaction only takes up when the setting precedes it.
        store.write([&](Database& db) {
            db.execute("PRAGMA cache_size = -" + std::to_string(std::clamp<int64_t>(sources * 2, 65536, 1 << 20)));
            db.execute("PRAGMA temp_store = MEMORY");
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
        store.databaseWriter().checkpoint(CheckpointMode::truncate);
        return path;
    }();
    buildSeconds = std::chrono::duration<double>(Clock::now() - buildStart).count();
    built[sources] = file;
    return file;
}

/// Another writer that keeps writing; the longest of its waits is how long something else held
/// the writer.
class WriterProbe {
public:
    explicit WriterProbe(SQLiteMemoryStore& store)
        : thread_([this, &store] {
              while (!finished_) {
                  auto start = Clock::now();
                  store.write([](Database& db) { db.execute("UPDATE source_records SET seen_count = seen_count WHERE 0"); });
                  longest_ = std::max(longest_, std::chrono::duration<double>(Clock::now() - start).count());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    double stop() {
        finished_ = true;
        thread_.join();
        return longest_;
    }

private:
    std::atomic<bool> finished_{false};
    double longest_ = 0;
    std::thread thread_;
};

/// Arguments: records in the store, records deleted, purge (0 merge slices, 1 one optimize).
void BM_DeleteSources(benchmark::State& state) {
    const int64_t sources = state.range(0);
    const int64_t count = state.range(1);
    const bool optimize = state.range(2) != 0;
    const fs::path source = templateFile(sources);
    const fs::path work = source.parent_path() / "work.sqlite";
    std::vector<double> blocked, purgeSeconds, purgeBlocked;
    DeletionReport report;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(work.string() + suffix);
        fs::copy_file(source, work);
        // The copy's pages go to the disk now, not while the deletion writes (at a million
        // records the copy is 2 GB, enough for the kernel to slow the next writer down).
        if (int fd = ::open(work.c_str(), O_RDONLY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        // A scheduler that never moves: the purge runs when this benchmark says so.
        auto store = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(work), false,
                                                         std::make_shared<SystemWallClock>(),
                                                         std::make_shared<VirtualScheduler>());
        std::vector<TypedID<SourceRecord>> ids;
        // Every tenth record, so the deleted evidence is spread over the whole index.
        for (int64_t i = 0; i < count; ++i) ids.emplace_back(sourceID((i * 10) % sources + (i * 10) / sources));
        auto probe = std::make_unique<WriterProbe>(*store);
        state.ResumeTiming();
        report = store->deleteSources(ids);
        state.PauseTiming();
        blocked.push_back(probe->stop());

        probe = std::make_unique<WriterProbe>(*store);
        const auto purgeStart = Clock::now();
        if (optimize)
            store->write([](Database& db) {
                FTSPurge::purge({FTSPurge::Index::sources, FTSPurge::Index::memories, FTSPurge::Index::nodes,
                                 FTSPurge::Index::chatMessages},
                                db);
            });
        if (!store->checkpointAfterDeletion()) state.SkipWithError("the purge did not finish");
        purgeSeconds.push_back(std::chrono::duration<double>(Clock::now() - purgeStart).count());
        purgeBlocked.push_back(probe->stop());
        store.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(count) + " of " + std::to_string(sources) + " sources, purge by " +
                   (optimize ? "one optimize" : "merge slices"));
    state.counters["store_build_s"] = buildSeconds;
    state.counters["writer_blocked_ms_max"] = 1000 * bench::percentile(blocked, 1.0);
    state.counters["purge_ms_p50"] = 1000 * bench::percentile(purgeSeconds, 0.5);
    state.counters["purge_writer_blocked_ms_max"] = 1000 * bench::percentile(purgeBlocked, 1.0);
    state.counters["memories_deleted"] = static_cast<double>(report.memoriesDeleted);
    state.counters["nodes_deleted"] = static_cast<double>(report.nodesDeleted);
    state.counters["edges_deleted"] = static_cast<double>(report.edgesDeleted);
}
BENCHMARK(BM_DeleteSources)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Args({100000, 1, 0})
    ->Args({100000, 1, 1})
    ->Args({100000, 10000, 0})
    ->Args({100000, 10000, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// A year of memory: built once (minutes), one iteration each.
BENCHMARK(BM_DeleteSources)
    ->ArgNames({"records", "deleted", "optimize"})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 10000, 0})
    ->Args({1000000, 1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
