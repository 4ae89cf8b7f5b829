// The memory database under load: capture inserts while a reader works, full-text searches
// while a writer works (beside FTS5's ranked statement alone) and under a capture stream (the
// share answered from the Xapian index), at up to 1,000,000 records (a
// year of memory; each size's build time is reported), and nearest neighbours over 100,000 vectors of 512 floats (cold load,
// warm query, resident memory, and the warm query beside one plain read of the matrix).
//
// The stores are built once per run in a temporary folder: synthetic captured text with a few
// words of known frequency ("project" in about half of the records, "zyxquorum" in ten,
// "meeting" in a fifth and words starting with "pla" in a tenth).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <xapian.h>

#include "BenchmarkSupport.hpp"
#include "CaptureCorpus.hpp"
#include "DaxelStore/Records/SourceRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/Search/FullTextIndex.hpp"
#include "DaxelStore/Search/TextSearch.hpp"
#include "DaxelStore/Vectors/VectorMath.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path benchFolder() { return bench::temporaryFolder("daxel-store-bench-"); }

using Corpus = bench::CaptureCorpus;

/// Seconds each size's store took to build.
std::map<int64_t, double> buildSeconds;

/// A store with `count` source records, built once per size.
SQLiteMemoryStore& sourceStore(int64_t count) {
    static std::map<int64_t, std::unique_ptr<SQLiteMemoryStore>> stores;
    auto& slot = stores[count];
    if (!slot) {
        const auto open = [&](const fs::path& file) {
            slot = std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false,
                                                       std::make_shared<SystemWallClock>());
        };
        const fs::path file = benchFolder() / ("sources-" + std::to_string(count) + ".sqlite");
        buildSeconds[count] = bench::builtDatabase(file, "sources-" + std::to_string(count), [&](const fs::path& path) {
            open(path);
            Corpus corpus;
            for (int64_t start = 0; start < count; start += 5000) {
                slot->write([&](Database& db) {
                    for (int64_t i = start; i < std::min(count, start + 5000); ++i)
                        SourceRows::insert(corpus.record(i), db);
                });
            }
            slot->commitFullText();
            slot->databaseWriter().checkpoint(CheckpointMode::truncate);
        });
        if (!slot) open(file);
        slot->commitFullText();  // a kept file from before its index was kept beside it
    }
    return *slot;
}

using bench::percentile;

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

/// Runs `work` in a loop on another thread until destroyed.
class Background {
public:
    explicit Background(std::function<void()> work)
        : thread_([this, work = std::move(work)] {
              while (!stop_) {
                  work();
                  ++rounds_;
              }
          }) {}
    ~Background() {
        stop_ = true;
        thread_.join();
    }
    int64_t rounds() const { return rounds_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> rounds_{0};
    std::thread thread_;
};

// MARK: - Capture inserts with a reader running

void BM_InsertSourceWithReader(benchmark::State& state) {
    SQLiteMemoryStore& store = sourceStore(state.range(0));
    Background reader([&] {
        benchmark::DoNotOptimize(store.activity(ActivityQuery{std::nullopt, std::nullopt, "project", std::nullopt, 50}));
        benchmark::DoNotOptimize(store.searchText(TextSearchQuery{"meeting notes", SearchFilters::unfiltered(), 20}));
    });
    Corpus corpus;
    std::vector<double> latencies;
    int64_t index = 1000000;
    for (auto _ : state) {
        SourceRecord r = corpus.record(index++);
        auto start = Clock::now();
        benchmark::DoNotOptimize(store.insertSource(r));
        latencies.push_back(microsecondsSince(start));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["reader_rounds"] = static_cast<double>(reader.rounds());
    state.counters["store_build_s"] = buildSeconds[state.range(0)];
}
BENCHMARK(BM_InsertSourceWithReader)
    ->ArgName("records")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(4000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// MARK: - Captures while the full-text index is made again

/// A store of `count` Zipf-worded captures of 60 to 260 words (word i drawn with weight
/// 1 / (i + 1), the commonest in nearly every capture), built once per size with its index.
fs::path zipfStoreFile(int64_t count) {
    static std::map<int64_t, fs::path> files;
    auto& file = files[count];
    if (!file.empty()) return file;
    file = benchFolder() / ("zipf-" + std::to_string(count) + ".sqlite");
    buildSeconds[-count] = bench::builtDatabase(file, bench::zipfStoreKey(count),
                                                [&](const fs::path& path) { bench::buildZipfStore(path, count); });
    return file;
}

/// One capture every 100 ms on a copy of the Zipf store: with its index present (mode 0), and
/// opened without its index folder (mode 1, as a restored backup or a copied file is), while the
/// index is made again, until searches answer from it; how long that took.
void BM_CapturesWhileTheIndexIsMadeAgain(benchmark::State& state) {
    const int64_t size = state.range(0);
    const bool rebuilding = state.range(1) == 1;
    const fs::path kept = zipfStoreFile(size);
    const fs::path file = benchFolder() / ("rebuild-" + std::to_string(size) + ".sqlite");
    std::vector<double> captures, after;
    double seconds = 0, cpuSeconds = 0;
    // The write-ahead log's file at its largest (it keeps its length when it starts again).
    double largestLog = 0;
    for (auto _ : state) {
        bench::copyStoreFile(kept, file);
        if (rebuilding) fs::remove_all(file.string() + "-fulltext");
        // The copy's pages reach the disk before the store opens: the first captures would
        // otherwise wait behind their write-back, which is the copy's cost, not the store's.
        ::sync();
        const auto opened = Clock::now();
        const double cpuAtOpen = bench::processCPUSeconds();
        SQLiteMemoryStore store(StoreLocation::file(file), false, std::make_shared<SystemWallClock>());
        Corpus corpus;
        const auto answersFromIndex = [&] {
            const int64_t before = TextSearch::kindsRankedFromIndex();
            store.searchText(TextSearchQuery{corpus.vocabulary[2000], SearchFilters::unfiltered(), 20});
            return TextSearch::kindsRankedFromIndex() > before;
        };
        auto next = Clock::now();
        for (int64_t i = 0;; ++i) {
            // Asked before the capture: the index commits once the writer has been quiet a moment.
            if (i % 10 == 0 && (rebuilding ? i > 0 && (answersFromIndex() || i >= 36000) : i >= 300)) break;
            const auto start = Clock::now();
            store.insertSource(corpus.record(5000000 + i));
            captures.push_back(microsecondsSince(start) / 1000.0);
            std::error_code absent;
            largestLog = std::max(largestLog, static_cast<double>(fs::file_size(file.string() + "-wal", absent)));
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
        }
        seconds = std::chrono::duration<double>(Clock::now() - opened).count();
        cpuSeconds = bench::processCPUSeconds() - cpuAtOpen;
        // Then as many with the index made again present.
        for (int64_t i = 0; rebuilding && i < 300; ++i) {
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
            const auto start = Clock::now();
            store.insertSource(corpus.record(6000000 + i));
            after.push_back(microsecondsSince(start) / 1000.0);
        }
        store.commitFullText();
    }
    if (!after.empty()) {
        state.counters["after_p50_ms"] = percentile(after, 0.50);
        state.counters["after_p99_ms"] = percentile(after, 0.99);
        state.counters["after_max_ms"] = *std::max_element(after.begin(), after.end());
    }
    // The index beside the file, against the file itself.
    const auto megabytes = [](const fs::path& path) {
        double bytes = 0;
        if (fs::is_regular_file(path)) return static_cast<double>(fs::file_size(path)) / 1e6;
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file()) bytes += static_cast<double>(entry.file_size());
        return bytes / 1e6;
    };
    // The index beside the file (as made again when it was), and what its postings are: of
    // words, and of prefix terms by their length in characters (what each length adds).
    const fs::path measured = rebuilding ? file : kept;
    state.counters["sqlite_mb"] = megabytes(measured);
    state.counters["index_mb"] = megabytes(measured.string() + "-fulltext");
    Xapian::Database sources;
    FullTextShards::openCommitted(fs::path(measured.string() + "-fulltext") / "sources",
                                  FullTextIndex::defaultShardRows, sources);
    std::map<size_t, double> postings;
    for (auto term = sources.allterms_begin(); term != sources.allterms_end(); ++term) {
        const std::string t = *term;
        if (t.empty() || t[0] == '\x01') continue;
        size_t characters = 0;
        for (const char c : t) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        postings[FullTextIndex::isPrefixTerm(t) ? characters - 1 : 0] += static_cast<double>(term.get_termfreq());
    }
    for (const auto& [length, count] : postings)
        state.counters[length == 0 ? std::string("postings_words_M") : "postings_prefix" + std::to_string(length) + "_M"] =
            count / 1e6;
    state.SetLabel(std::to_string(size) + (rebuilding ? " captures, index made again" : " captures, index present"));
    state.counters["capture_p50_ms"] = percentile(captures, 0.50);
    state.counters["capture_p99_ms"] = percentile(captures, 0.99);
    state.counters["capture_max_ms"] = *std::max_element(captures.begin(), captures.end());
    state.counters["captures"] = static_cast<double>(captures.size());
    state.counters["wal_max_mb"] = largestLog / 1e6;
    state.counters["until_index_answers_s"] = seconds;
    // The processor time the store took meanwhile, on all its threads: the rebuild's own work,
    // whatever else the machine runs.
    state.counters["until_index_answers_cpu_s"] = cpuSeconds;
    state.counters["store_build_s"] = buildSeconds[-size];
}
/// 100,000 captures, and a million with DAXEL_BENCH_FULL=1.
void rebuildArguments(benchmark::internal::Benchmark* b) {
    for (int64_t count : bench::storeSizes())
        if (count >= 100000)
            for (int64_t rebuilding : {0, 1}) b->Args({count, rebuilding});
}
BENCHMARK(BM_CapturesWhileTheIndexIsMadeAgain)
    ->ArgNames({"records", "rebuilding"})
    ->Apply(rebuildArguments)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// MARK: - Full-text search with a writer running

void BM_SearchTextWithWriter(benchmark::State& state) {
    const int64_t size = state.range(0);
    const char* queries[] = {"zyxquorum", "project", "meeting pla"};
    const std::string text = queries[state.range(1)];
    SQLiteMemoryStore& store = sourceStore(size);
    Corpus corpus;
    int64_t index = 2000000 + size * 10 + state.range(1) * 100000;
    Background writer([&] {
        store.insertSource(corpus.record(index++));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    std::vector<double> latencies;
    size_t hits = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto result = store.searchText(TextSearchQuery{text, SearchFilters::unfiltered(), 20});
        latencies.push_back(microsecondsSince(start));
        hits = result.size();
    }
    state.SetLabel(std::to_string(size) + " sources, \"" + text + "\"");
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p95_us"] = percentile(latencies, 0.95);
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["writer_inserts"] = static_cast<double>(writer.rounds());
    state.counters["store_build_s"] = buildSeconds[size];
}
BENCHMARK(BM_SearchTextWithWriter)
    ->ArgsProduct({{10000, 100000}, {0, 1, 2}})
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchTextWithWriter)
    ->ArgsProduct({{1000000}, {0, 1, 2}})
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// A capture stream of `rate` inserts a second (one writer, as the capture pipeline is) while a
/// reader searches at random moments: how many searches were answered from the Xapian index
/// (which it answers from only while the index holds every change) and what each capture cost.
void BM_SearchTextUnderCaptureStream(benchmark::State& state) {
    const int64_t size = state.range(0);
    const auto gap = std::chrono::microseconds(1000000 / state.range(1));
    SQLiteMemoryStore& store = sourceStore(size);
    Corpus corpus;
    int64_t index = 3000000 + size * 10 + state.range(1) * 1000;
    std::vector<double> inserts;
    std::mutex insertsMutex;
    auto next = Clock::now();
    Background writer([&] {
        auto start = Clock::now();
        store.insertSource(corpus.record(index++));
        {
            std::lock_guard lock(insertsMutex);
            inserts.push_back(microsecondsSince(start));
        }
        next += gap;
        std::this_thread::sleep_until(next);
    });
    std::mt19937_64 rng(7);
    std::vector<double> latencies;
    int64_t fromIndex = 0;
    for (auto _ : state) {
        const int64_t before = TextSearch::kindsRankedFromIndex();
        auto start = Clock::now();
        benchmark::DoNotOptimize(store.searchText(TextSearchQuery{"zyxquorum", SearchFilters::unfiltered(), 20}));
        latencies.push_back(microsecondsSince(start));
        if (TextSearch::kindsRankedFromIndex() > before) ++fromIndex;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
    }
    state.SetLabel(std::to_string(size) + " sources, " + std::to_string(state.range(1)) + " captures/s");
    state.counters["from_index_share"] = static_cast<double>(fromIndex) / static_cast<double>(latencies.size());
    state.counters["search_p50_us"] = percentile(latencies, 0.50);
    state.counters["search_p95_us"] = percentile(latencies, 0.95);
    std::lock_guard lock(insertsMutex);
    state.counters["insert_p50_us"] = percentile(inserts, 0.50);
    state.counters["insert_p99_us"] = percentile(inserts, 0.99);
    state.counters["inserts"] = static_cast<double>(inserts.size());
}
BENCHMARK(BM_SearchTextUnderCaptureStream)
    ->ArgNames({"records", "rate"})
    ->ArgsProduct({{100000, 1000000}, {4, 20, 100}})
    ->Iterations(250)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// The floor under the search above: FTS5's ranked statement alone over the evidence index,
/// without the join to the records, the other kinds or the snippets.
void BM_RawFullTextStatement(benchmark::State& state) {
    const int64_t size = state.range(0);
    const char* matches[] = {"\"zyxquorum\"", "\"project\"", "\"meeting\" AND \"pla\"*"};
    const std::string match = matches[state.range(1)];
    SQLiteMemoryStore& store = sourceStore(size);
    std::vector<double> latencies;
    size_t rows = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        rows = store.read([&](Database& db) {
            return db
                .fetchAll("SELECT rowid, -bm25(source_records_fts, 1.0, 2.0, 0.5, 0.5) AS score FROM source_records_fts "
                          "WHERE source_records_fts MATCH ? ORDER BY score DESC LIMIT 20",
                          {match}, [](const Row& row) { return row.int64(0); })
                .size();
        });
        latencies.push_back(microsecondsSince(start));
    }
    state.SetLabel(std::to_string(size) + " sources, " + match);
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p95_us"] = percentile(latencies, 0.95);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawFullTextStatement)
    ->ArgsProduct({{100000}, {0, 1, 2}})
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawFullTextStatement)
    ->ArgsProduct({{1000000}, {0, 1, 2}})
    ->Iterations(40)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// MARK: - Nearest neighbours, 100,000 × 512

constexpr int64_t kVectors = 100000;
constexpr size_t kDimensions = 512;

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::vector<float> randomUnitVector(std::mt19937_64& rng) {
    std::normal_distribution<float> dist;
    std::vector<float> v(kDimensions);
    for (auto& x : v) x = dist(rng);
    return *VectorMath::normalized(v);
}

/// The 100,000-source store with one vector of 512 floats per source under "bench-model".
SQLiteMemoryStore& vectorStore() {
    static SQLiteMemoryStore* store = [] {
        SQLiteMemoryStore& s = sourceStore(kVectors);
        auto ids = s.read([](Database& db) { return db.fetchTexts("SELECT id FROM source_records ORDER BY seq LIMIT ?", {kVectors}); });
        std::mt19937_64 rng(9);
        for (size_t start = 0; start < ids.size(); start += 10000) {
            s.writeResettingVectors([&](Database& db) {
                for (size_t i = start; i < std::min(ids.size(), start + 10000); ++i)
                    db.execute("INSERT INTO embeddings (target_type, target_id, model_id, dimensions, vector, "
                               "content_hash, updated_at) VALUES ('source', ?, 'bench-model', ?, ?, 'h', ?)",
                               {ids[i], static_cast<int64_t>(kDimensions), DatabaseBlob(VectorMath::encode(randomUnitVector(rng))),
                                Date(0)});
            });
        }
        s.databaseWriter().checkpoint(CheckpointMode::truncate);
        return &s;
    }();
    return *store;
}

VectorQuery benchQuery(std::mt19937_64& rng) {
    return VectorQuery{randomUnitVector(rng), "bench-model", SearchFilters::unfiltered(), 10, 0.0f};
}

void BM_NearestNeighborsColdLoad(benchmark::State& state) {
    SQLiteMemoryStore& store = vectorStore();
    std::mt19937_64 rng(1);
    double before = 0, after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.writeResettingVectors([](Database&) {});  // forget the matrix
        before = residentMegabytes();
        auto query = benchQuery(rng);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.nearestNeighbors(query));
        state.PauseTiming();
        after = residentMegabytes();
        state.ResumeTiming();
    }
    state.counters["matrix_MB"] = static_cast<double>(kVectors * kDimensions * 4) / (1024.0 * 1024.0);
    state.counters["rss_after_MB"] = after;
    state.counters["rss_growth_MB"] = after - before;
}
BENCHMARK(BM_NearestNeighborsColdLoad)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NearestNeighborsWarm(benchmark::State& state) {
    SQLiteMemoryStore& store = vectorStore();
    std::mt19937_64 rng(2);
    store.nearestNeighbors(benchQuery(rng));  // load once
    std::vector<double> latencies;
    size_t hits = 0;
    for (auto _ : state) {
        auto query = benchQuery(rng);
        auto start = Clock::now();
        hits = store.nearestNeighbors(query).size();
        latencies.push_back(microsecondsSince(start));
    }
    state.counters["p50_us"] = percentile(latencies, 0.50);
    state.counters["p95_us"] = percentile(latencies, 0.95);
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_NearestNeighborsWarm)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

/// One plain read of a matrix of the same size: the floor a full scoring pass can approach.
void BM_OneReadOfTheMatrix(benchmark::State& state) {
    std::vector<float> matrix(static_cast<size_t>(kVectors) * kDimensions, 0.5f);
    for (auto _ : state) {
        // Every float once, with independent partial sums as in the scoring pass.
        float acc[16] = {};
        for (size_t i = 0; i < matrix.size(); i += 16)
            for (size_t k = 0; k < 16; ++k) acc[k] += matrix[i + k];
        benchmark::DoNotOptimize(acc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(matrix.size() * 4));
}
BENCHMARK(BM_OneReadOfTheMatrix)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The scoring pass alone over the same matrix (no candidates, no database).
void BM_ScoringPass(benchmark::State& state) {
    std::mt19937_64 rng(5);
    std::vector<float> matrix(static_cast<size_t>(kVectors) * kDimensions);
    std::normal_distribution<float> dist;
    for (auto& x : matrix) x = dist(rng);
    auto q = randomUnitVector(rng);
    std::vector<float> scores(kVectors);
    for (auto _ : state) {
        VectorMath::scoreRows(matrix, kVectors, kDimensions, q, scores);
        benchmark::DoNotOptimize(scores.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(matrix.size() * 4));
}
BENCHMARK(BM_ScoringPass)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
