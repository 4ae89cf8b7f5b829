// Export and import of a memory database of 100,000 captured source records: the time of one
// whole export (sixteen table files and the manifest) and of one import of it into an empty
// store, with the peak resident memory each adds to the process.
//
// The store is built once per run in a temporary folder, from synthetic captured text of 40 to
// 120 made-up words per record.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "BenchmarkSupport.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;

constexpr int64_t kSources = 100000;

fs::path benchFolder() { return bench::temporaryFolder("daxel-export-bench-"); }

/// A field of /proc/self/status in megabytes.
double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

/// Starts a new peak: the kernel sets the high-water mark back to the current resident size.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double folderMegabytes(const fs::path& folder) {
    uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

SQLiteMemoryStore& sourceStore() {
    static std::unique_ptr<SQLiteMemoryStore> store = [] {
        auto s = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(benchFolder() / "sources.sqlite"), false,
                                                     std::make_shared<SystemWallClock>());
        const auto words = bench::syllableWords();
        std::mt19937_64 rng(7);
        for (int64_t start = 0; start < kSources; start += 5000) {
            s->write([&](Database& db) {
                for (int64_t i = start; i < std::min(kSources, start + 5000); ++i) {
                    SourceRecord r;
                    r.id = TypedID<SourceRecord>("source-" + std::to_string(i));
                    r.capturedAt = Date(700000000.0 + static_cast<double>(i));
                    r.lastSeenAt = r.capturedAt;
                    r.seenCount = 1;
                    r.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
                    r.windowTitle = "Inbox " + std::to_string(i % 300);
                    r.url = "https://mail.example.com/thread/" + std::to_string(i);
                    r.metadata = {{"thread", std::to_string(i % 977)}};
                    for (int w = 0, n = 40 + static_cast<int>(rng() % 81); w < n; ++w)
                        r.text += words[rng() % words.size()] + " ";
                    r.contentHash = "hash-" + std::to_string(i);
                    SourceRows::insert(r, db);
                }
            });
        }
        s->databaseWriter().checkpoint(CheckpointMode::truncate);
        return s;
    }();
    return *store;
}

/// The folder of one export of the source store, made on first use.
const fs::path& exportFolder() {
    static const fs::path folder = [] {
        ExportManifest manifest = sourceStore().exportAll(benchFolder() / "exports");
        return fs::path(manifest.directory.substr(std::string("file://").size())).parent_path();
    }();
    return folder;
}

void BM_ExportAll(benchmark::State& state) {
    SQLiteMemoryStore& store = sourceStore();
    double peakGrowth = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path target = benchFolder() / ("export-run-" + std::to_string(run++));
        const double before = statusMegabytes("VmRSS");
        resetPeakMemory();
        state.ResumeTiming();
        ExportManifest manifest = store.exportAll(target);
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, statusMegabytes("VmHWM") - before);
        benchmark::DoNotOptimize(manifest);
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.counters["sources"] = static_cast<double>(kSources);
    state.counters["files_MB"] = folderMegabytes(exportFolder());
    state.counters["peak_rss_growth_MB"] = peakGrowth;
}
BENCHMARK(BM_ExportAll)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ImportAll(benchmark::State& state) {
    const fs::path& folder = exportFolder();
    double peakGrowth = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<SQLiteMemoryStore>(
            StoreLocation::file(benchFolder() / ("import-" + std::to_string(run++) + ".sqlite")), false,
            std::make_shared<SystemWallClock>());
        const double before = statusMegabytes("VmRSS");
        resetPeakMemory();
        state.ResumeTiming();
        target->importAll(folder);
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, statusMegabytes("VmHWM") - before);
        target.reset();
        state.ResumeTiming();
    }
    state.counters["sources"] = static_cast<double>(kSources);
    state.counters["peak_rss_growth_MB"] = peakGrowth;
}
BENCHMARK(BM_ImportAll)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
