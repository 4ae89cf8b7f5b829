// The explorer model's entity and memory reload() with search text over 100,000 memories and
// 20,000 entities, beside the bare store calls the reload makes; selecting an entity (three
// loads together) beside the same three calls one after the other; and the Wiki's reload() of
// "All pages" with its six counts over 20,000 entities, beside its six counts read as whole
// pages and counted in the database. The models' store calls run on threads of their own, so
// each pair is timed by the clock and by the CPU time of the whole process; run it with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N so that neither side
// of a pair always runs first.
#include "BenchmarkSupport.hpp"
#include "SeededStore.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/MainWindow/Explorer/MemoryExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Wiki/WikiViewModel.hpp"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace daxel;
using namespace daxel::ui;

namespace {

constexpr int kEntities = 20000;
constexpr int kMemories = 100000;

struct ExplorerStore {
    std::filesystem::path folder = bench::temporaryFolder("daxel-bench-explorer-");
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(900000));
    std::shared_ptr<SQLiteMemoryStore> sqlite =
        std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false, clock);
    std::shared_ptr<SharedStoreInterfaces> store = std::make_shared<SharedStoreInterfaces>(sqlite);
    std::shared_ptr<JSONSettingsStore> settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);

    ExplorerStore() {
        static const char* names[] = {"Alma", "Albert", "Bridge", "Tide", "Harbour", "Cedar", "Delta", "Ember"};
        static const NodeKind kinds[] = {NodeKind::person, NodeKind::project, NodeKind::organization,
                                         NodeKind::topic,  NodeKind::website, NodeKind::event};
        sqlite->write([&](Database& db) {
            for (int i = 0; i < kEntities; ++i) {
                Node n;
                n.id = TypedID<Node>("node-" + std::to_string(i));
                n.kind = kinds[i % 6];
                n.name = std::string(names[i % 8]) + " " + std::to_string(i);
                if (i % 3 == 0) n.summary = "Works on the harbour bridge, part " + std::to_string(i % 50);
                n.createdAt = n.updatedAt = Date(1000 + i);
                NodeRows::write(n, db);
            }
        });
        std::vector<TypedID<Node>> ids;
        for (int i = 0; i < kEntities; ++i) ids.push_back(TypedID<Node>("node-" + std::to_string(i)));
        std::vector<std::string> words;
        for (int i = 0; i < 4000; ++i) words.push_back(i % 10 == 0 ? "bridge" : "word" + std::to_string(i));
        for (int round = 0; round < kMemories / 20000; ++round) seedRound(round, ids, words);
    }

    void seedRound(int round, const std::vector<TypedID<Node>>& ids, const std::vector<std::string>& words) {
        sqlite->write([&](Database& db) {
            for (int i = 0; i < 20000; ++i) {
                const int n = round * 20000 + i;
                Memory m;
                m.id = TypedID<Memory>("memory-" + std::to_string(n));
                m.statement = "Seed statement " + std::to_string(n) + " about " + words[static_cast<std::size_t>(n) % 4000];
                m.subjects = {ids[static_cast<std::size_t>(n) % ids.size()]};
                m.confidence = Confidence(0.6);
                m.createdAt = m.updatedAt = Date(100 + n);
                MemoryRows::insert(m, db);
            }
        });
    }
};

ExplorerStore& explorerStore() {
    static ExplorerStore s;
    return s;
}

struct ExplorerRig {
    ExplorerStore& s = explorerStore();
    ManualMainActor main;
    VirtualScheduler scheduler;
    MemoryExplorerViewModel vm{s.store, s.settings, s.clock, main, scheduler};
    void reload() {
        vm.reload();
        main.drainUntilIdle();
    }
};

void BM_ExplorerEntityReloadWithSearch(benchmark::State& state) {
    ExplorerRig rig;
    rig.vm.searchText.set("al");
    for (auto _ : state) rig.reload();
    state.counters["rows"] = static_cast<double>(rig.vm.nodes()->size());
}
BENCHMARK(BM_ExplorerEntityReloadWithSearch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

enum class CallThread { caller, fresh, kept };

/// One thread kept for every call handed to it, each waited for.
class KeptThread {
public:
    void run(std::function<void()> work) {
        std::unique_lock lock(mutex_);
        work_ = std::move(work);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !work_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::function<void()> work_;
    std::jthread thread_{[this](std::stop_token token) {
        std::unique_lock lock(mutex_);
        while (changed_.wait(lock, token, [&] { return static_cast<bool>(work_); })) {
            work_();
            work_ = nullptr;
            changed_.notify_all();
        }
    }};
};

/// Runs `call` on the caller's thread, on a new thread, or on a thread kept between calls,
/// waiting for it as each store call of the models is waited for.
template <class F>
auto onThread(CallThread where, KeptThread& kept, F call) {
    if (where == CallThread::caller) return call();
    std::optional<decltype(call())> result;
    if (where == CallThread::fresh) {
        std::thread([&] { result.emplace(call()); }).join();
    } else {
        kept.run([&] { result.emplace(call()); });
    }
    return std::move(*result);
}

void storeEntitySearchCalls(benchmark::State& state, CallThread where) {
    auto& s = explorerStore();
    KeptThread kept;
    for (auto _ : state) {
        auto listed =
            onThread(where, kept, [&] { return s.store->nodes(NodeQuery{std::nullopt, std::string("al"), 200, 0}); });
        SearchFilters filters;
        filters.targetKinds = {SearchTargetKind::node};
        auto hits = onThread(where, kept, [&] { return s.store->searchText(TextSearchQuery{"al", filters, 50}); });
        std::vector<TypedID<Node>> more;
        for (const auto& h : hits) more.push_back(TypedID<Node>(h.target.rawID()));
        benchmark::DoNotOptimize(onThread(where, kept, [&] { return s.store->nodes(more); }));
        benchmark::DoNotOptimize(listed);
    }
}
void BM_StoreEntitySearchCallsAlone(benchmark::State& state) { storeEntitySearchCalls(state, CallThread::caller); }
BENCHMARK(BM_StoreEntitySearchCallsAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
/// The same calls, each on a new thread: what the model's threads cost without the model.
void BM_StoreEntitySearchCallsOnOwnThreads(benchmark::State& state) {
    storeEntitySearchCalls(state, CallThread::fresh);
}
BENCHMARK(BM_StoreEntitySearchCallsOnOwnThreads)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
/// The same calls on one worker kept between them.
void BM_StoreEntitySearchCallsOnAKeptThread(benchmark::State& state) {
    storeEntitySearchCalls(state, CallThread::kept);
}
BENCHMARK(BM_StoreEntitySearchCallsOnAKeptThread)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_ExplorerMemoryReloadWithSearch(benchmark::State& state) {
    ExplorerRig rig;
    rig.vm.section.set(ExplorerSection::memories);
    rig.vm.searchText.set("bridge");
    for (auto _ : state) rig.reload();
    state.counters["rows"] = static_cast<double>(rig.vm.memories()->size());
}
BENCHMARK(BM_ExplorerMemoryReloadWithSearch)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_StoreMemorySearchCallsAlone(benchmark::State& state) {
    auto& s = explorerStore();
    for (auto _ : state) {
        SearchFilters filters;
        filters.targetKinds = {SearchTargetKind::memory};
        auto hits = s.store->searchText(TextSearchQuery{"bridge", filters, 200});
        std::vector<TypedID<Memory>> ids;
        for (const auto& h : hits) ids.push_back(TypedID<Memory>(h.target.rawID()));
        benchmark::DoNotOptimize(s.store->memories(ids));
    }
}
BENCHMARK(BM_StoreMemorySearchCallsAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ExplorerSelectNodeThreeLoadsTogether(benchmark::State& state) {
    ExplorerRig rig;
    for (auto _ : state) {
        rig.vm.selectNode(TypedID<Node>("node-42"));
        rig.main.drainUntilIdle();
    }
}
BENCHMARK(BM_ExplorerSelectNodeThreeLoadsTogether)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_StoreSelectNodeCallsInSequence(benchmark::State& state) {
    auto& s = explorerStore();
    const TypedID<Node> id("node-42");
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.store->node(id));
        MemoryQuery query;
        query.subject = id;
        query.statuses = {MemoryStatus::active, MemoryStatus::superseded, MemoryStatus::retracted};
        query.limit = 200;
        benchmark::DoNotOptimize(s.store->memories(query));
        benchmark::DoNotOptimize(s.store->neighborhood({id}, 1, 24, std::nullopt));
        benchmark::DoNotOptimize(s.store->edges(id, EdgeDirection::both, std::nullopt));
    }
}
BENCHMARK(BM_StoreSelectNodeCallsInSequence)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WikiReloadAllWithCounts(benchmark::State& state) {
    auto& s = explorerStore();
    ManualMainActor main;
    VirtualScheduler scheduler;
    WikiViewModel vm(s.store, main, scheduler);
    for (auto _ : state) {
        vm.reload();
        main.drainUntilIdle();
    }
    state.counters["all"] = static_cast<double>(vm.counts()->at(WikiTab::all));
}
BENCHMARK(BM_WikiReloadAllWithCounts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

/// The six tab counts of the Wiki, each a page of up to 1,000 whole nodes read and counted, or
/// counted in the database as the model counts them.
void wikiCounts(benchmark::State& state, bool inTheDatabase) {
    auto& s = explorerStore();
    for (auto _ : state)
        for (WikiTab tab : allCases<WikiTab>()) {
            if (tab == WikiTab::all) continue;
            const NodeQuery query{kinds(tab), std::nullopt, WikiViewModel::countLimit, 0};
            benchmark::DoNotOptimize(inTheDatabase ? s.store->countNodes(query)
                                                   : static_cast<int64_t>(s.store->nodes(query).size()));
        }
}
void BM_StoreWikiCountsReadAsNodes(benchmark::State& state) { wikiCounts(state, false); }
BENCHMARK(BM_StoreWikiCountsReadAsNodes)->Unit(benchmark::kMillisecond);
void BM_StoreWikiCountsCounted(benchmark::State& state) { wikiCounts(state, true); }
BENCHMARK(BM_StoreWikiCountsCounted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
