// Deleting evidence from a store of 100,000 captured records, each cited by one memory, with
// 5,000 entities citing twenty records each and 10,000 relations between them: deleting 1 and
// 10,000 records, the time of the whole call (cascade, index compaction and log checkpoint) and
// how long another write waits for the writer meanwhile.
//
// The store is built once per run; every iteration deletes from a fresh copy of its file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelStore/Records/EvidenceTable.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int64_t kSources = 100000;
constexpr int64_t kNodes = 5000;
constexpr int64_t kEdges = 10000;

std::string sourceID(int64_t i) { return "src-" + std::to_string(i); }

Provenance extracted(std::vector<EvidenceRef> evidence) {
    return Provenance{ProvenanceOrigin::llmExtraction, "bench", Date(700000000), std::move(evidence)};
}

/// The template database, built once.
const fs::path& templateFile() {
    static const fs::path file = [] {
        fs::path path = bench::temporaryFolder("daxel-deletion-bench-") / "template.sqlite";
        SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<SystemWallClock>());
        const auto words = bench::syllableWords();
        std::mt19937_64 rng(7);
        for (int64_t start = 0; start < kSources; start += 5000) {
            store.write([&](Database& db) {
                for (int64_t i = start; i < std::min(kSources, start + 5000); ++i) {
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
            });
        }
        store.write([&](Database& db) {
            for (int64_t n = 0; n < kNodes; ++n) {
                Node node;
                node.id = TypedID<Node>("node-" + std::to_string(n));
                node.name = words[static_cast<size_t>(n) % words.size()] + " " + std::to_string(n);
                node.summary = "Summary of " + node.name;
                std::vector<EvidenceRef> evidence;
                for (int64_t k = 0; k < 20; ++k) evidence.push_back(EvidenceRef{TypedID<SourceRecord>(sourceID((n * 20 + k) % kSources))});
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
                edge.provenance = extracted({EvidenceRef{TypedID<SourceRecord>(sourceID((e * 10) % kSources))}});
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
    return file;
}

void BM_DeleteSources(benchmark::State& state) {
    const int64_t count = state.range(0);
    const fs::path work = templateFile().parent_path() / "work.sqlite";
    std::vector<double> blocked;
    DeletionReport report;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(work.string() + suffix);
        fs::copy_file(templateFile(), work);
        auto store = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(work), false,
                                                         std::make_shared<SystemWallClock>());
        std::vector<TypedID<SourceRecord>> ids;
        // Every tenth record, so the deleted evidence is spread over the whole index.
        for (int64_t i = 0; i < count; ++i) ids.emplace_back(sourceID((i * 10) % kSources + (i * 10) / kSources));
        // Another writer keeps writing while the deletion runs; the longest of its waits is how
        // long the deletion held the writer.
        std::atomic<bool> started{false};
        std::atomic<bool> finished{false};
        double waited = 0;
        std::thread probe([&] {
            while (!started) std::this_thread::yield();
            while (!finished) {
                auto start = Clock::now();
                store->write([](Database& db) { db.execute("UPDATE source_records SET seen_count = seen_count WHERE 0"); });
                waited = std::max(waited, std::chrono::duration<double>(Clock::now() - start).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        state.ResumeTiming();
        started = true;
        report = store->deleteSources(ids);
        state.PauseTiming();
        finished = true;
        probe.join();
        blocked.push_back(waited);
        store.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(count) + " of " + std::to_string(kSources) + " sources");
    state.counters["writer_blocked_s_p50"] = bench::percentile(blocked, 0.5);
    state.counters["writer_blocked_s_max"] = bench::percentile(blocked, 1.0);
    state.counters["memories_deleted"] = static_cast<double>(report.memoriesDeleted);
    state.counters["nodes_deleted"] = static_cast<double>(report.nodesDeleted);
    state.counters["edges_deleted"] = static_cast<double>(report.edgesDeleted);
}
BENCHMARK(BM_DeleteSources)->Arg(1)->Arg(10000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
