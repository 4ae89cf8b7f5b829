// The main window's palette and first frame: ranking per keystroke over the built-in rows and
// over 1,000 rows beside a plain folded find over the same titles (the floor); the palette's
// store search beside its three store calls alone; the window's first frame on the offscreen
// platform with the software renderer.
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelUI/MainWindow/Palette/CommandPaletteModel.hpp"
#include "DaxelUI/MainWindow/Palette/PaletteRanking.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

#include <QApplication>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

using namespace daxel;
using namespace daxel::ui;

namespace {

const char* const keystrokes[] = {"g", "ge", "gen", "gene", "set", "chat", "priv", "xq"};

std::vector<PaletteItem> thousandRows() {
    static const char* const words[] = {"alpha", "Budget", "Café", "delta", "Export", "forecast", "General",
                                        "harbour", "Invoice", "journal", "Kernel", "launch"};
    std::vector<PaletteItem> rows;
    std::mt19937 random(7);
    for (int i = 0; i < 1000; ++i) {
        std::string title = std::string(words[random() % 12]) + " " + words[random() % 12] + " " + std::to_string(i);
        rows.push_back({"entity." + std::to_string(i), PaletteItem::Kind::entity, title, std::string(words[i % 12]),
                        "person", std::nullopt, PaletteAction::navigate(NavigationDestination::dashboard())});
    }
    return rows;
}

void rankKeystrokes(benchmark::State& state, const std::vector<PaletteItem>& rows) {
    std::size_t kept = 0;
    for (auto _ : state)
        for (const char* q : keystrokes) kept += PaletteRanking::rank(rows, q).size();
    benchmark::DoNotOptimize(kept);
    state.SetItemsProcessed(state.iterations() * std::size(keystrokes));
}

/// The floor: fold every title and query and look for the query in it.
void foldedFind(benchmark::State& state, const std::vector<PaletteItem>& rows) {
    std::size_t found = 0;
    for (auto _ : state)
        for (const char* q : keystrokes) {
            const std::string fq = Text::foldingDiacritics(Text::caseFolded(q));
            for (const auto& r : rows)
                found += Text::foldingDiacritics(Text::caseFolded(r.title)).find(fq) != std::string::npos;
        }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * std::size(keystrokes));
}

void BM_RankBuiltInRows(benchmark::State& s) { rankKeystrokes(s, CommandPaletteModel::localItems(MainWindowAvailability::everything())); }
void BM_FoldedFindBuiltInRows(benchmark::State& s) { foldedFind(s, CommandPaletteModel::localItems(MainWindowAvailability::everything())); }
void BM_Rank1000Rows(benchmark::State& s) { rankKeystrokes(s, thousandRows()); }
void BM_FoldedFind1000Rows(benchmark::State& s) { foldedFind(s, thousandRows()); }
BENCHMARK(BM_RankBuiltInRows);
BENCHMARK(BM_FoldedFindBuiltInRows);
BENCHMARK(BM_Rank1000Rows);
BENCHMARK(BM_FoldedFind1000Rows);

/// A store with `entities` nodes, as many memories, `conversations` conversations of ten
/// messages each, in a folder of its own.
struct SearchStore {
    std::filesystem::path folder;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> store;

    SearchStore(int entities, int conversations) {
        folder = std::filesystem::temp_directory_path() / ("daxel-palette-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "memory.sqlite"), false,
                                                     std::make_shared<FixedWallClock>(Date(700000000)));
        store = std::make_shared<SharedStoreInterfaces>(sqlite);
        static const char* const names[] = {"General", "Genevieve", "Gentle", "Harbour", "Invoice", "Kernel"};
        for (int i = 0; i < entities; ++i) {
            Node n;
            n.id = TypedID<Node>("n" + std::to_string(i));
            n.kind = NodeKind::person;
            n.name = std::string(names[i % 6]) + " " + std::to_string(i);
            n.createdAt = n.updatedAt = Date(700000000 + i);
            store->upsertNode(n);
            Memory m;
            m.id = TypedID<Memory>("m" + std::to_string(i));
            m.statement = "The " + std::string(names[i % 6]) + " note number " + std::to_string(i);
            m.createdAt = m.updatedAt = Date(700000000 + i);
            store->insertMemory(m);
        }
        for (int c = 0; c < conversations; ++c) {
            const TypedID<Conversation> id("c" + std::to_string(c));
            sqlite->createConversation(Conversation::make(id, "Talk about " + std::string(names[c % 6]), false,
                                                          std::nullopt, ConversationOrigin::daxel(), std::nullopt,
                                                          std::nullopt, false, Date(700000000 + c)));
            for (int k = 0; k < 10; ++k)
                sqlite->saveMessage(ChatMessage::make(
                    TypedID<ChatMessage>("c" + std::to_string(c) + "." + std::to_string(k)), id, ChatRole::user,
                    {ChatContentBlock::text("a message on " + std::string(names[(c + k) % 6]))}, {}, std::nullopt,
                    std::nullopt, ChatMessageStatus::complete(), std::nullopt, {}, Date(700000000 + c * 10 + k)));
        }
    }
    ~SearchStore() {
        store.reset();
        sqlite.reset();
        std::filesystem::remove_all(folder);
    }
};

class IdleAgent final : public AgentService {
public:
    AsyncStream<AgentEvent> send(const AgentTurnRequest&) override { throw std::logic_error("unused"); }
    Conversation startConversation(const ConversationOrigin&, const std::optional<std::string>&) override {
        throw std::logic_error("unused");
    }
};

DaxelServices servicesOver(const SearchStore& s) {
    return DaxelServices(s.store, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, std::make_shared<IdleAgent>(), s.sqlite, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         false);
}

SearchStore& searchStore() {
    static SearchStore store(5000, 500);
    return store;
}

void BM_PaletteSearch(benchmark::State& state) {
    const auto services = servicesOver(searchStore());
    for (auto _ : state)
        benchmark::DoNotOptimize(CommandPaletteModel::search(services, MainWindowAvailability::everything(), "gen"));
}
void BM_StoreCallConversations(benchmark::State& state) {
    auto& s = searchStore();
    for (auto _ : state) benchmark::DoNotOptimize(s.sqlite->conversations(ConversationQuery{"gen", std::nullopt, 6}));
}
void BM_StoreCallNodes(benchmark::State& state) {
    auto& s = searchStore();
    for (auto _ : state) benchmark::DoNotOptimize(s.store->nodes(NodeQuery{std::nullopt, "gen", 6, 0}));
}
void BM_StoreCallTextSearchAndMemories(benchmark::State& state) {
    auto& s = searchStore();
    TextSearchQuery q;
    q.text = "gen";
    q.filters.targetKinds = {SearchTargetKind::memory};
    q.limit = 6;
    for (auto _ : state) {
        std::vector<TypedID<Memory>> ids;
        for (const auto& hit : s.store->searchText(q))
            if (auto* m = std::get_if<SearchTarget::MemoryTarget>(&hit.target.value)) ids.push_back(m->id);
        benchmark::DoNotOptimize(s.store->memories(ids));
    }
}
BENCHMARK(BM_PaletteSearch)->Unit(benchmark::kMillisecond)->Repetitions(20)->ComputeStatistics("p95", [](const std::vector<double>& v) {
    auto sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(0.95 * (sorted.size() - 1))];
});
BENCHMARK(BM_StoreCallConversations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCallNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCallTextSearchAndMemories)->Unit(benchmark::kMillisecond);

/// From creating the window to its first frame on screen.
void BM_WindowFirstFrame(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "MainWindowBenchmark";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    static QApplication app(argc, argv);
    ManualMainActor main;
    VirtualScheduler scheduler;
    const auto services = servicesOver(searchStore());
    for (auto _ : state) {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        auto scene = std::make_shared<MainWindowScene>(services, nullptr, nullptr, nullptr, MainWindowEmbeds{},
                                                       std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                       MainWindowActions{}, main, scheduler);
        auto controller = std::make_shared<MainWindowController>(
            scene, std::make_shared<ActivationPolicyController>(std::make_shared<SystemApplication>(), [](auto) {}),
            defaults);
        bool swapped = false;
        controller->show(NavigationDestination::dashboard());
        QObject::connect(controller->window(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
        while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        controller.reset();
        QCoreApplication::processEvents();
        main.drainUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
