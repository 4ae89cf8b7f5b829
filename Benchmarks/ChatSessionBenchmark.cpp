// The chat's live paths on a real memory database: one turn of 2,000 text deltas spread over one
// second of real time, read by the chat's own reader thread and shown in 33 ms batches (how many
// transcript changes it makes and the main thread's time per batch), beside the transcript fold's
// `apply` of one batch alone; opening one of 12 kept chats (nothing reloads) and opening a 13th
// (one chat is let go and the new one loads); and the history list's refresh over 5,000 stored
// conversations (200 listed) beside the store's `conversations` call alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"

namespace {

using namespace daxel;
using namespace daxel::ui;
using Clock = std::chrono::steady_clock;

constexpr int kDeltas = 2000;
constexpr int kBatch = kDeltas / 30;  // the deltas of one 33 ms batch

/// Streams `kDeltas` one-word deltas evenly over one second from a thread of its own, then
/// finishes; conversations start in the store.
class PacedAgent final : public AgentService {
public:
    explicit PacedAgent(std::shared_ptr<ConversationStore> store) : store_(std::move(store)) {}
    ~PacedAgent() override { join(); }

    AsyncStream<AgentEvent> send(const AgentTurnRequest&) override {
        join();
        auto made = AsyncStream<AgentEvent>::makeStream();
        producer_ = std::thread([continuation = made.continuation]() mutable {
            continuation.yield(AgentEvent::assistantMessageStarted(TypedID<ChatMessage>::make()));
            const auto start = Clock::now();
            for (int i = 0; i < kDeltas; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(500) * i);
                continuation.yield(AgentEvent::textDelta("word "));
            }
            continuation.finish();
        });
        return std::move(made.stream);
    }
    Conversation startConversation(const ConversationOrigin& origin, const std::optional<std::string>& modelID) override {
        return store_->createConversation(Conversation::make(TypedID<Conversation>::make(), "New chat", false, modelID,
                                                             origin, std::nullopt, std::nullopt, false, clock_.now()));
    }
    void join() {
        if (producer_.joinable()) producer_.join();
    }

private:
    std::shared_ptr<ConversationStore> store_;
    std::thread producer_;
    SystemWallClock clock_;
};

std::filesystem::path makeFolder(const std::string& name) {
    // Each run of a benchmark function starts with a database of its own.
    static int runs = 0;
    auto folder = bench::temporaryFolder("daxel-chat-bench-") / (name + std::to_string(++runs));
    std::filesystem::create_directories(folder);
    return folder;
}

struct World {
    explicit World(const std::string& name)
        : folder(makeFolder(name)),
          sqlite(std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "memory.sqlite"), false, clock)),
          store(std::make_shared<SharedStoreInterfaces>(sqlite)),
          settings(std::make_shared<JSONSettingsStore>(folder / "settings.json", clock)),
          agent(std::make_shared<PacedAgent>(sqlite)) {}

    ChatDependencies dependencies() {
        return ChatDependencies{agent, sqlite, store, settings, nullptr, nullptr, clock, std::chrono::milliseconds(33),
                                &main, scheduler};
    }
    Conversation addConversation(const std::string& id, double at) {
        return sqlite->createConversation(Conversation::make(TypedID<Conversation>(id), "Talk " + id, false,
                                                             std::nullopt, ConversationOrigin::daxel(), std::nullopt,
                                                             std::nullopt, false, Date(at)));
    }
    void addExchange(const std::string& conversation, int count) {
        for (int i = 0; i < count; ++i)
            sqlite->saveMessage(ChatMessage::make(
                TypedID<ChatMessage>::make(), TypedID<Conversation>(conversation),
                i % 2 == 0 ? ChatRole::user : ChatRole::assistant,
                {ChatContentBlock::text("message " + std::to_string(i) + " about the release and the review")}, {},
                std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt, {}, Date(700000000 + i)));
    }

    std::filesystem::path folder;
    std::shared_ptr<const WallClock> clock = std::make_shared<SystemWallClock>();
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> store;
    std::shared_ptr<JSONSettingsStore> settings;
    std::shared_ptr<PacedAgent> agent;
    std::shared_ptr<Scheduler> scheduler = std::make_shared<SystemScheduler>();
    ManualMainActor main;
};

void BM_TurnOf2000DeltasInOneSecond(benchmark::State& state) {
    World world("turn");
    const Conversation conversation = world.addConversation("turn", 700000000);
    double changes = 0, flushes = 0, flushSeconds = 0, worstFlush = 0;
    for (auto _ : state) {
        auto chat = std::make_shared<ChatViewModel>(world.dependencies(), ConversationOrigin::daxel(), conversation);
        std::size_t lastLength = 0;
        int textChanges = 0;
        auto watch = chat->transcriptRevision().observe([&](uint64_t) {
            const auto& turns = chat->transcript().turns;
            if (turns.empty() || turns.back().role != ChatTurn::Role::assistant) return;
            const std::size_t length = turns.back().text().size();
            if (length != lastLength) ++textChanges;
            lastLength = length;
        });
        chat->setComposerText("Tell me everything");
        chat->send();
        while (*chat->isStreaming()) {
            const std::size_t before = lastLength;
            const auto t0 = Clock::now();
            world.main.drain();
            const double spent = std::chrono::duration<double>(Clock::now() - t0).count();
            if (lastLength != before) {
                flushes += 1;
                flushSeconds += spent;
                worstFlush = std::max(worstFlush, spent);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        world.main.drainUntilIdle();
        world.agent->join();
        changes += textChanges;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["textChanges"] = changes / n;
    state.counters["mainUsPerFlush"] = flushes > 0 ? flushSeconds / flushes * 1e6 : 0;
    state.counters["worstFlushUs"] = worstFlush * 1e6;
}
BENCHMARK(BM_TurnOf2000DeltasInOneSecond)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

/// The reference: the fold's `apply` of one batch of deltas, for the 30 batches of a turn.
void BM_FoldApplyOfOneBatch(benchmark::State& state) {
    std::string batch;
    for (int i = 0; i < kBatch; ++i) batch += "word ";
    const auto started = AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a1"));
    const auto delta = AgentEvent::textDelta(batch);
    for (auto _ : state) {
        ChatTranscript transcript;
        transcript.apply(started, Date(0));
        for (int i = 0; i < 30; ++i) transcript.apply(delta, Date(0));
        benchmark::DoNotOptimize(transcript.turns.back().segments.size());
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_FoldApplyOfOneBatch)->Unit(benchmark::kMicrosecond);

void seedConversations(World& world, int count, int messagesEach) {
    for (int i = 0; i < count; ++i) {
        world.addConversation("k" + std::to_string(i), 700000000 + i);
        if (messagesEach > 0) world.addExchange("k" + std::to_string(i), messagesEach);
    }
}

void BM_OpenAmongTwelveKept(benchmark::State& state) {
    World world("open12");
    seedConversations(world, 12, 40);
    auto store = std::make_shared<ChatSessionStore>(world.dependencies());
    for (int i = 0; i < 12; ++i) store->open(TypedID<Conversation>("k" + std::to_string(i)));
    world.main.drainUntilIdle();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->open(TypedID<Conversation>("k" + std::to_string(i++ % 12))));
        world.main.drainUntilIdle();
    }
    state.counters["kept"] = static_cast<double>(store->keptCount());
}
BENCHMARK(BM_OpenAmongTwelveKept)->Unit(benchmark::kMicrosecond);

void BM_OpenThirteenthWithEviction(benchmark::State& state) {
    World world("open13");
    seedConversations(world, 24, 40);
    auto store = std::make_shared<ChatSessionStore>(world.dependencies());
    for (int i = 0; i < 12; ++i) store->open(TypedID<Conversation>("k" + std::to_string(i)));
    world.main.drainUntilIdle();
    int next = 12;
    double callSeconds = 0;
    for (auto _ : state) {
        // Cycling through 24 conversations with 12 kept: every open lets one go and loads one.
        const auto t0 = Clock::now();
        auto chat = store->open(TypedID<Conversation>("k" + std::to_string(next++ % 24)));
        callSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        world.main.drainUntilIdle();
        benchmark::DoNotOptimize(chat->transcript().turns.size());
    }
    state.counters["openCallUs"] = callSeconds / static_cast<double>(state.iterations()) * 1e6;
    state.counters["kept"] = static_cast<double>(store->keptCount());
}
BENCHMARK(BM_OpenThirteenthWithEviction)->Unit(benchmark::kMicrosecond);

World& historyWorld() {
    static World* const world = [] {
        auto* w = new World("history");
        seedConversations(*w, 5000, 0);
        return w;
    }();
    return *world;
}

void BM_HistoryRefreshOf5000(benchmark::State& state) {
    World& world = historyWorld();
    auto list = std::make_shared<ConversationListModel>(world.main, *world.scheduler, world.sqlite, world.clock,
                                                        std::chrono::milliseconds(180));
    for (auto _ : state) {
        list->refresh();
        world.main.drainUntilIdle();
    }
    state.counters["rows"] = static_cast<double>(list->items()->size());
}
BENCHMARK(BM_HistoryRefreshOf5000)->Unit(benchmark::kMicrosecond);

void BM_StoreConversationsOf5000(benchmark::State& state) {
    World& world = historyWorld();
    ConversationQuery query;
    query.limit = ConversationListModel::limit;
    std::size_t rows = 0;
    for (auto _ : state) rows = world.sqlite->conversations(query).size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StoreConversationsOf5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
