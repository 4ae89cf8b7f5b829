// The chat history and dashboard reads of the memory database: searching 50,000 chat messages
// from the history list, and the dashboard and graph explorer snapshots on a store of 100,000
// captures (one a minute), 5,000 entities with 15,000 relations and 20,000 memories; the
// dashboard also on the same store with 1,000,000 captures over a year.
//
// Each store is built once per run in a temporary folder with direct inserts (the dashboard
// reports each store's build time); the message texts
// hold a word in about every message ("status"), one in a tenth ("roadmap") and one in a few
// dozen ("zyxquorum").

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace {

using namespace daxel;

constexpr double kNow = 790000000;  // an instant in 2026

std::shared_ptr<SQLiteMemoryStore> openStore(const std::string& name) {
    auto file = bench::temporaryFolder("daxel-conversation-bench-") / name;
    return std::make_shared<SQLiteMemoryStore>(StoreLocation::file(file), false,
                                               std::make_shared<FixedWallClock>(Date(kNow)));
}

std::string words(std::mt19937_64& rng, const std::vector<std::string>& vocabulary, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += vocabulary[rng() % vocabulary.size()] + " ";
    return out;
}

SQLiteMemoryStore& chatStore() {
    static const auto store = [] {
        auto s = openStore("chat.sqlite");
        std::mt19937_64 rng(7);
        const auto vocabulary = bench::syllableWords();
        s->write([&](Database& db) {
            for (int c = 0; c < 500; ++c)
                db.execute(
                    "INSERT INTO conversations (id, title, origin_json, created_at, updated_at, is_pinned) "
                    "VALUES (?, ?, '{\"daxel\":{}}', ?, ?, ?)",
                    {"conv-" + std::to_string(c), words(rng, vocabulary, 3), Date(kNow - 1e6), Date(kNow - c * 60.0),
                     c % 50 == 0});
            for (int m = 0; m < 50000; ++m) {
                std::string text = words(rng, vocabulary, 30 + static_cast<int>(rng() % 60)) + "status ";
                if (m % 10 == 0) text += "roadmap ";
                if (m % 1000 == 3) text += "zyxquorum ";
                db.execute(
                    "INSERT INTO chat_messages (id, conversation_id, role, blocks_json, plain_text, status, "
                    "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'complete', ?, ?)",
                    {"msg-" + std::to_string(m), "conv-" + std::to_string(m % 500), m % 2 ? "assistant" : "user",
                     JSONColumn::encode(std::vector<ChatContentBlock>{ChatContentBlock::text(text)}), text,
                     Date(kNow - 1e6 + m), Date(kNow - 1e6 + m)});
            }
        });
        return s;
    }();
    return *store;
}

void BM_ChatMessageSearch(benchmark::State& state, const char* text) {
    auto& store = chatStore();
    const ConversationQuery query{std::string(text), std::nullopt, 50};
    for (auto _ : state) benchmark::DoNotOptimize(store.conversations(query));
}
BENCHMARK_CAPTURE(BM_ChatMessageSearch, everyMessage, "status")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChatMessageSearch, tenthOfMessages, "roadmap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChatMessageSearch, rare, "zyxquorum")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChatMessageSearch, prefixOfTwoTerms, "status road")->Unit(benchmark::kMillisecond);

void BM_ConversationListPage(benchmark::State& state) {
    auto& store = chatStore();
    for (auto _ : state) benchmark::DoNotOptimize(store.conversations(ConversationQuery{std::nullopt, std::nullopt, 50}));
}
BENCHMARK(BM_ConversationListPage)->Unit(benchmark::kMillisecond);

/// Seconds each knowledge store took to build, by its number of captures.
std::map<int64_t, double> buildSeconds;

SQLiteMemoryStore& knowledgeStore(int64_t captures = 100000) {
    static std::map<int64_t, std::shared_ptr<SQLiteMemoryStore>> stores;
    auto& slot = stores[captures];
    if (slot) return *slot;
    const auto start = std::chrono::steady_clock::now();
    slot = [captures] {
        auto s = openStore("knowledge-" + std::to_string(captures) + ".sqlite");
        std::mt19937_64 rng(11);
        const std::string provenance = JSONColumn::encode(ProvenanceHeader{});
        const char* apps[] = {"com.apple.mail", "com.apple.Safari", "com.tinyspeck.slackmacgap", "com.apple.Notes"};
        const char* nodeKinds[] = {"person", "project", "topic", "organization"};
        const char* memoryKinds[] = {"fact", "event", "decision", "commitment", "preference"};
        // One a minute up to 100,000 captures; a million spread over a year.
        const double spacing = captures <= 100000 ? 60.0 : 365 * 86400.0 / static_cast<double>(captures);
        for (int64_t first = 0; first < captures; first += 100000)
            s->write([&](Database& db) {
                for (int64_t i = first; i < std::min(captures, first + 100000); ++i) {
                    const Date at(kNow - static_cast<double>(captures - i) * spacing);  // the newest just now
                    db.execute(
                        "INSERT INTO source_records (id, kind, captured_at, last_seen_at, app_bundle_id, app_name, "
                        "text, content_hash, extraction_state) VALUES (?, 'window_text', ?, ?, ?, ?, 'text', ?, ?)",
                        {"src-" + std::to_string(i), at, at, apps[i % 4], apps[i % 4], "hash-" + std::to_string(i),
                         i % 20 == 0 ? "pending" : "done"});
                }
            });
        s->write([&](Database& db) {
            for (int n = 0; n < 5000; ++n)
                db.execute(
                    "INSERT INTO nodes (id, kind, name, normalized_name, layer, confidence, is_user_verified, "
                    "provenance_json, created_at, updated_at) VALUES (?, ?, ?, ?, 'extracted', ?, ?, ?, ?, ?)",
                    {"node-" + std::to_string(n), nodeKinds[n % 4], "Entity " + std::to_string(n),
                     "entity " + std::to_string(n), 0.5 + (n % 50) / 100.0, n % 11 == 0, provenance, Date(kNow - 1e6),
                     Date(kNow - static_cast<double>(rng() % 1000000))});
            for (int e = 0; e < 15000; ++e)
                db.execute(
                    "INSERT OR IGNORE INTO edges (id, kind, from_node_id, to_node_id, layer, confidence, "
                    "provenance_json, created_at, updated_at) VALUES (?, ?, ?, ?, 'extracted', ?, ?, ?, ?)",
                    {"edge-" + std::to_string(e), e % 2 ? "WORKS_ON" : "MENTIONS", "node-" + std::to_string(rng() % 5000),
                     "node-" + std::to_string(rng() % 5000), 0.3 + (e % 7) / 10.0, provenance, Date(kNow - 1e6),
                     Date(kNow - static_cast<double>(e))});
            for (int m = 0; m < 20000; ++m) {
                const std::string id = "mem-" + std::to_string(m);
                db.execute(
                    "INSERT INTO memories (id, layer, kind, statement, confidence, status, occurred_at, "
                    "provenance_json, created_at, updated_at) VALUES (?, 'extracted', ?, ?, 0.7, ?, ?, ?, ?, ?)",
                    {id, memoryKinds[m % 5], "Statement " + std::to_string(m), m % 9 == 0 ? "superseded" : "active",
                     m % 3 == 0 ? DatabaseValue(Date(kNow + m * 100.0)) : DatabaseValue(), provenance,
                     Date(kNow - 2e6), Date(kNow - (20000 - m) * 100.0)});
                for (int k = 0; k < 2; ++k)
                    db.execute("INSERT OR IGNORE INTO memory_subjects (memory_id, node_id, position) VALUES (?, ?, ?)",
                               {id, "node-" + std::to_string(rng() % 5000), k});
            }
            for (int t = 0; t < 3000; ++t)
                db.execute(
                    "INSERT INTO outbound_transmissions (id, occurred_at, provider_id, provider_name, endpoint_host, "
                    "is_local, model_id, purpose, byte_count, payload_preview, outcome, input_tokens, output_tokens) "
                    "VALUES (?, ?, 'p', 'Provider', 'api.example.com', ?, 'model', ?, 2048, 'preview', ?, 100, 50)",
                    {"tx-" + std::to_string(t), Date(kNow - t * 600.0), t % 5 == 0, t % 2 ? "agent_chat" : "extraction",
                     t % 13 == 0 ? "declined_by_user" : "sent"});
            for (int r = 0; r < 500; ++r)
                db.execute(
                    "INSERT INTO extraction_runs (id, started_at, extractor_version, source_count, status, error) "
                    "VALUES (?, ?, 'v1', 20, ?, ?)",
                    {"run-" + std::to_string(r), Date(kNow - r * 3600.0), r % 10 == 0 ? "failed" : "succeeded",
                     r % 10 == 0 ? DatabaseValue("timed out") : DatabaseValue()});
        });
        s->databaseWriter().checkpoint(CheckpointMode::truncate);
        return s;
    }();
    buildSeconds[captures] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return *slot;
}

/// Argument: the number of captures.
void BM_DashboardSnapshot(benchmark::State& state) {
    auto& store = knowledgeStore(state.range(0));
    const auto request = DashboardRequest::make(Date(kNow), GregorianCalendar(TimeZone{"Europe/Berlin"}));
    std::vector<double> millis;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store.snapshot(request));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50_ms"] = bench::percentile(millis, 0.50);
    state.counters["p95_ms"] = bench::percentile(millis, 0.95);
    state.counters["store_build_s"] = buildSeconds[state.range(0)];
}
BENCHMARK(BM_DashboardSnapshot)->ArgName("captures")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_GraphSnapshotOverview(benchmark::State& state) {
    auto& store = knowledgeStore();
    const GraphQuery query{.maxNodes = state.range(0)};
    for (auto _ : state) benchmark::DoNotOptimize(store.graph(query));
}
BENCHMARK(BM_GraphSnapshotOverview)->Arg(300)->Arg(1500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_GraphSnapshotAroundFocus(benchmark::State& state) {
    auto& store = knowledgeStore();
    GraphQuery query{.focus = TypedID<Node>("node-7"), .depth = state.range(0), .maxNodes = 1500};
    for (auto _ : state) benchmark::DoNotOptimize(store.graph(query));
}
BENCHMARK(BM_GraphSnapshotAroundFocus)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_GraphSnapshotAroundFocusFiltered(benchmark::State& state) {
    auto& store = knowledgeStore();
    GraphQuery query{.focus = TypedID<Node>("node-7"), .depth = 3, .maxNodes = 1500};
    query.kinds = std::set<NodeKind>{NodeKind::person, NodeKind::project};
    for (auto _ : state) benchmark::DoNotOptimize(store.graph(query));
}
BENCHMARK(BM_GraphSnapshotAroundFocusFiltered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
