// The memory server over a database of 100,000 captured records and one of 1,000,000 (a year of
// memory): p50 and p95 of one tools/call round trip through the server (request line in, answer
// line out) for each tool, and the program's cold start at 100,000: starting daxel-mcp, opening
// the database on the first call and writing the first answer.
//
// Each database is built once per run in a temporary folder with the store's own row code (its
// build time is reported): synthetic text spread over the last 60 days, "atlas" and "pricing" in
// about one record in twenty and ten, and a graph of 5,000 entities around "Priya Raman", who has
// 20 relations and 20 memories. Beside them, search_memory for a word present in every capture of
// Zipf-worded databases of 20,000 and 200,000 records of 60 words, and of 200,000 of 60 to 260.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "CapturedRecords.hpp"
#include "RetrievalCorpus.hpp"
#include "DaxelMCP/DatabaseBackend.hpp"
#include "DaxelMCP/MCPServer.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Seconds each size's database took to build.
std::map<int64_t, double> buildSeconds;
std::map<int64_t, double> zipfBuildSeconds;

const fs::path& database(int64_t records) {
    static std::map<int64_t, fs::path> files;
    fs::path& file = files[records];
    if (!file.empty()) return file;
    file = bench::temporaryFolder("daxel-mcp-bench-") / ("daxel-" + std::to_string(records) + ".sqlite");
    buildSeconds[records] = bench::builtDatabase(file, "mcp-" + std::to_string(records), [&](const fs::path& path) {
        const Date now = Date::systemNow();
        SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<FixedWallClock>(now));
        std::mt19937_64 rng(11);
        const auto words = bench::syllableWords();
        bench::insertCapturedRecords(store, records, now, rng, words);
        auto node = [&](const std::string& id, std::string name, std::vector<std::string> aliases) {
            Node n;
            n.id = TypedID<Node>(id);
            n.kind = NodeKind::person;
            n.name = std::move(name);
            n.aliases = std::move(aliases);
            n.confidence = Confidence(0.8);
            n.provenance.evidence.push_back(
                EvidenceRef{TypedID<SourceRecord>("src-" + std::to_string(rng() % static_cast<uint64_t>(records)))});
            n.createdAt = n.updatedAt = now;
            store.upsertNode(n);
        };
        node("node-priya", "Priya Raman", {"Priya"});
        for (int i = 0; i < 4999; ++i) node("node-" + std::to_string(i), words[rng() % words.size()] + " " + std::to_string(i), {});
        for (int i = 0; i < 20; ++i) {
            Edge e;
            e.id = TypedID<Edge>("edge-" + std::to_string(i));
            e.kind = EdgeKind::communicatesWith();
            e.from = TypedID<Node>("node-priya");
            e.to = TypedID<Node>("node-" + std::to_string(i));
            e.confidence = Confidence(0.5 + 0.02 * i);
            e.createdAt = e.updatedAt = now;
            store.upsertEdge(e);
            Memory m;
            m.id = TypedID<Memory>("mem-" + std::to_string(i));
            m.statement = "Priya said something about item " + std::to_string(i);
            m.subjects = {TypedID<Node>("node-priya")};
            m.confidence = Confidence(0.7);
            m.createdAt = m.updatedAt = now;
            store.insertMemory(m);
        }
        store.commitFullText();
        store.databaseWriter().checkpoint(CheckpointMode::truncate);
    });
    return file;
}

const char* const kCalls[] = {
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_memory","arguments":{"query":"atlas pricing"}}})",
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_recent_activity","arguments":{"limit":20}}})",
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_entity","arguments":{"name":"Priya"}}})",
};

/// p50 and p95 of the round trip of `line` through a server on `file`, the first call (which
/// opens the database) aside.
void timeRoundTrips(benchmark::State& state, const fs::path& file, std::string_view line) {
    MCPServer server({"corvanelle-daxel", "corvan-daxel Memory", "0.1.0"},
                     MCPServer::defaultTools(std::make_shared<SystemWallClock>()),
                     std::make_shared<MCPBackendProvider>(databaseOpener(file)), nullptr);
    server.handle(line);
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(server.handle(line));
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = bench::percentile(millis, 0.50);
    state.counters["p95_ms"] = bench::percentile(millis, 0.95);
}

/// Arguments: the tool (0 search_memory, 1 get_recent_activity, 2 get_entity), the records.
void BM_ToolCall(benchmark::State& state) {
    timeRoundTrips(state, database(state.range(1)), kCalls[state.range(0)]);
    state.counters["store_build_s"] = buildSeconds[state.range(1)];
}
BENCHMARK(BM_ToolCall)
    ->ArgsProduct({{0, 1, 2}, {100000}})
    ->ArgNames({"tool", "records"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(BM_ToolCall)
    ->ArgsProduct({{0, 1, 2}, {1000000}})
    ->ArgNames({"tool", "records"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

/// The Zipf-worded database of `records` captures of 60 to `longest` words (RetrievalCorpus.hpp),
/// whose commonest word occurs in all but about one capture in a thousand.
const fs::path& zipfDatabase(int64_t records, int longest) {
    static std::map<std::pair<int64_t, int>, fs::path> files;
    fs::path& file = files[{records, longest}];
    if (!file.empty()) return file;
    const std::string name = std::to_string(records) + (longest > 60 ? "-to-" + std::to_string(longest) + "-words" : "");
    file = bench::temporaryFolder("daxel-mcp-bench-") / ("zipf-" + name + ".sqlite");
    zipfBuildSeconds[records * 1000 + longest] = bench::builtDatabase(file, "mcp-zipf-" + name, [&](const fs::path& path) {
        SQLiteMemoryStore store(StoreLocation::file(path), false, std::make_shared<FixedWallClock>(bench::RetrievalCorpus::kNow));
        bench::ZipfRetrievalCorpus::fill(store, records, 60, longest);
    });
    return file;
}

/// search_memory for the commonest word of the Zipf database of `records` captures of 60 to
/// `longest` words: a word present in (nearly) every capture, p50 and p95 of the round trip.
void BM_SearchForAWordInEveryCapture(benchmark::State& state) {
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_memory",)"
                                R"("arguments":{"query":")" + bench::syllableWords()[0] + R"("}}})";
    const auto longest = static_cast<int>(state.range(1));
    timeRoundTrips(state, zipfDatabase(state.range(0), longest), request);
    state.counters["store_build_s"] = zipfBuildSeconds[state.range(0) * 1000 + longest];
}
BENCHMARK(BM_SearchForAWordInEveryCapture)
    ->Args({20000, 60})
    ->Args({200000, 60})
    ->Args({200000, 260})
    ->ArgNames({"records", "longest"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

/// A copy of the Zipf database of 100,000 captures (two shards of the full-text index) whose
/// first source shard met damage after the writer closed, searched by a server that only
/// reads, as daxel-mcp does: the first search (which meets the damage) and p50/p95 of the next
/// ones, for three questions in turn. Beside them the same copy intact (the index answers) and
/// with no index at all (FTS5 answers), the reference a damaged shard is to be measured by.
/// Arguments: 0 intact, 1 no index, 2 noise over the shard's postings, 3 the postings table
/// cut short, 4 the postings table removed, 5 the shard's term lists emptied.
void BM_SearchBesideADamagedShard(benchmark::State& state) {
    const fs::path folder = bench::temporaryFolder("daxel-mcp-bench-") / ("damaged-" + std::to_string(state.range(0)));
    fs::create_directories(folder);
    const fs::path file = folder / "daxel.sqlite";
    bench::copyStoreFile(zipfDatabase(100000, 60), file);
    const fs::path index = file.string() + "-fulltext", shard = index / "sources" / "000000";
    const fs::path postings = shard / "postlist.glass";
    switch (state.range(0)) {
        case 1: fs::remove_all(index); break;
        case 2: {
            std::mt19937 noise(7);
            std::string bytes(fs::file_size(postings), '\0');
            for (char& b : bytes) b = static_cast<char>(noise());
            std::ofstream(postings, std::ios::binary | std::ios::trunc) << bytes;
            break;
        }
        case 3: fs::resize_file(postings, fs::file_size(postings) / 2); break;
        case 4: fs::remove(postings); break;
        case 5: fs::resize_file(shard / "termlist.glass", 0); break;
        default: break;
    }
    const auto words = bench::syllableWords();
    const std::string questions[] = {words[3] + " " + words[60] + " " + words[400], words[0] + " " + words[1], words[3500]};
    const auto request = [&](size_t i) {
        return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search_memory",)"
               R"("arguments":{"query":")" + questions[i % 3] + R"("}}})";
    };
    MCPServer server({"corvanelle-daxel", "corvan-daxel Memory", "0.1.0"},
                     MCPServer::defaultTools(std::make_shared<SystemWallClock>()),
                     std::make_shared<MCPBackendProvider>(databaseOpener(file)), nullptr);
    auto start = Clock::now();
    server.handle(std::string_view(request(0)));
    state.counters["first_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::vector<double> millis;
    size_t n = 1;
    for (auto _ : state) {
        start = Clock::now();
        benchmark::DoNotOptimize(server.handle(std::string_view(request(n++))));
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["p50_ms"] = bench::percentile(millis, 0.50);
    state.counters["p95_ms"] = bench::percentile(millis, 0.95);
}
BENCHMARK(BM_SearchBesideADamagedShard)
    ->DenseRange(0, 5)
    ->ArgName("damage")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

/// From starting the program to reading its answer to the first tools/call.
void BM_ColdStartToFirstAnswer(benchmark::State& state) {
    const std::string db = database(100000).string();
    const std::string request = std::string(kCalls[1]) + "\n";
    std::vector<double> millis;
    for (auto _ : state) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) state.SkipWithError("no pipes");
        const auto start = Clock::now();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0) ::dup2(quiet, 2);
            for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
            const char* argv[] = {DAXEL_MCP_EXECUTABLE, "--db", db.c_str(), nullptr};
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        (void)!::write(in[1], request.data(), request.size());
        char buf[65536];
        std::string answer;
        while (answer.find('\n') == std::string::npos) {
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            answer.append(buf, static_cast<size_t>(n));
        }
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ::close(in[1]);
        ::close(out[0]);
        ::waitpid(pid, nullptr, 0);
    }
    state.counters["p50_ms"] = bench::percentile(millis, 0.50);
    state.counters["p95_ms"] = bench::percentile(millis, 0.95);
}
BENCHMARK(BM_ColdStartToFirstAnswer)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
