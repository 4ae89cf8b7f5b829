// The chat surfaces on Qt's offscreen software renderer: the chat window's first frame with 200
// conversations in its history and a 50-turn chat open; and one character typed into "Search
// chats" over 5,000 stored conversations, through the 0.18 s pause and the search, to the list's
// next frame, beside the store's search alone.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdlib>
#include <memory>
#include <string>

#include "DaxelUI/Chat/AppKit/ChatWindowController.hpp"
#include "DaxelUI/Chat/Views/ChatSessionsAdapter.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"

namespace {

using namespace daxel;
using namespace daxel::ui;

/// `count` conversations, the last of them holding a `turns`-turn exchange.
void seed(chatworld::ChatWorld& world, int count, int turns) {
    for (int i = 0; i < count; ++i)
        world.addConversation("c" + std::to_string(i), "Harbour talk number " + std::to_string(i), std::nullopt,
                              ConversationOrigin::daxel(), chatworld::nowSeconds - 100000 + i);
    world.addExchange("c" + std::to_string(count - 1), turns);
}

void frame(QQuickWindow& window) {
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window.grabWindow());
}

void BM_ChatWindowFirstFrame200History50Turns(benchmark::State& state) {
    chatworld::ChatWorld world;
    seed(world, 200, 100);
    auto sessions = std::make_shared<ChatSessionStore>(world.dependencies());
    sessions->start();
    world.main.drainUntilIdle();
    sessions->open(TypedID<Conversation>("c199"));
    world.main.drainUntilIdle();
    if (sessions->list().items()->size() != 200) return state.SkipWithError("the history did not load");
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    for (auto _ : state) {
        ChatWindowController controller(sessions, defaults, nullptr);
        controller.show();
        world.main.drainUntilIdle();
        if (!controller.window()) return state.SkipWithError("the window did not load");
        frame(*controller.window());
        state.PauseTiming();
        controller.close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChatWindowFirstFrame200History50Turns)->Unit(benchmark::kMillisecond);

struct SearchBench {
    chatworld::ChatWorld world;
    std::shared_ptr<ChatSessionStore> sessions = std::make_shared<ChatSessionStore>(world.dependencies());
    std::unique_ptr<ChatWindowController> controller;
    bool start() {
        seed(world, 5000, 2);
        sessions->start();
        world.main.drainUntilIdle();
        controller = std::make_unique<ChatWindowController>(sessions, std::make_shared<InMemoryUserDefaults>(), nullptr);
        controller->show();
        world.main.drainUntilIdle();
        return controller->window() != nullptr;
    }
};

void BM_SearchCharacterOver5000ToListFrame(benchmark::State& state) {
    SearchBench bench;
    if (!bench.start()) return state.SkipWithError("the window did not load");
    auto& list = bench.controller->adapter()->listAdapter();
    bool flip = false;
    for (auto _ : state) {
        // Alternate two one-character searches so each is a change.
        list.setSearchText(flip ? "7" : "9");
        flip = !flip;
        bench.world.scheduler->advance(ChatSessionStore::searchDelay);
        bench.world.main.drainUntilIdle();
        frame(*bench.controller->window());
    }
    state.counters["rows"] = double(bench.sessions->list().items()->size());
}
BENCHMARK(BM_SearchCharacterOver5000ToListFrame)->Unit(benchmark::kMillisecond);

void BM_StoreSearchAloneOver5000(benchmark::State& state) {
    chatworld::ChatWorld world;
    seed(world, 5000, 2);
    bool flip = false;
    for (auto _ : state) {
        ConversationQuery query;
        query.text = flip ? "7" : "9";
        query.limit = ConversationListModel::limit;
        flip = !flip;
        benchmark::DoNotOptimize(world.sqlite->conversations(query));
    }
}
BENCHMARK(BM_StoreSearchAloneOver5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
