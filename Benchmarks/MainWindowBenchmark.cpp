// The main window's palette and first frame: ranking per keystroke over the built-in rows and
// over 1,000 rows beside a plain folded find over the same titles (the floor); the palette's
// store search (median and 95th percentile of single calls) on 100,000 captured records, 5,000
// entities and 50,000 chat messages beside its three store calls timed alone; the window's
// first frame on the offscreen platform with the software renderer; and the share of a core the
// window uses at rest on each section over that memory (Agent Chat on a conversation of 40
// answers), beside the window on Dashboard over an empty memory. The store is built once per
// run; its build time is reported with the search.
#include "BenchmarkSupport.hpp"
#include "OffscreenQuick.hpp"
#include "RetrievalCorpus.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Conversations/ConversationRows.hpp"
#include "DaxelStore/Records/MemoryRows.hpp"
#include "DaxelStore/Records/NodeRows.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelUI/MainWindow/Graph/GraphCanvasView.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerSection.hpp"
#include "DaxelUI/MainWindow/Palette/CommandPaletteModel.hpp"
#include "DaxelUI/MainWindow/Palette/PaletteRanking.hpp"
#include "DaxelStore/Settings/JSONSettingsStore.hpp"
#include "DaxelUI/AppKit/ApplicationStyle.hpp"
#include "DaxelUI/AppKit/QtMainActor.hpp"
#include "DaxelUI/Chat/ViewModels/ChatSessionStore.hpp"
#include "DaxelUI/Chat/Views/ChatViewAdapter.hpp"
#include "DaxelUI/Chat/Views/ChatWorkspaceEmbed.hpp"
#include "DaxelUI/MainWindow/Views/MainWindowChatSection.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"
#include "DaxelUI/Views/Shared/AccessibilityPreferences.hpp"
#include "DaxelUI/Views/Shared/PanelThemeAdapter.hpp"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

/// The store of a well-used memory: 100,000 captured source records, 5,000 entities, 20,000
/// memories about them and 500 conversations of 100 messages each (50,000 messages), built once
/// per run through the store's own row writers in transactions of 5,000 rows. About one message,
/// memory and entity in twenty carries a word that starts with "gen", the query typed.
struct SearchStore {
    std::filesystem::path folder;
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> store;
    double buildSeconds = 0;

    static constexpr int kSources = 100000, kEntities = 5000, kMemories = 20000, kConversations = 500,
                         kMessagesEach = 100;

    SearchStore() {
        folder = bench::temporaryFolder("daxel-palette-bench-");
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "memory.sqlite"), false,
                                                     std::make_shared<FixedWallClock>(bench::RetrievalCorpus::kNow));
        store = std::make_shared<SharedStoreInterfaces>(sqlite);
        const auto started = std::chrono::steady_clock::now();
        build();
        buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

private:
    std::mt19937_64 rng{11};
    const std::vector<std::string> vocabulary = bench::syllableWords();

    std::string words(int count) {
        static const char* const gen[] = {"general", "generate", "genuine", "gentle", "genome", "genre"};
        std::string out;
        for (int i = 0; i < count; ++i) out += (i ? " " : "") + vocabulary[rng() % vocabulary.size()];
        if (rng() % 20 == 0) out += std::string(" ") + gen[rng() % 6];
        return out;
    }

    void build() {
        static const char* const first[] = {"Ada", "Priya", "Genevieve", "Tomas", "Ines", "Kofi", "Mara", "Jun",
                                            "Lena", "Omar", "Sven", "Yara", "Gene", "Ravi", "Noor", "Elif",
                                            "Bruno", "Hana", "Luis", "Ayla"};
        static const char* const last[] = {"Raman", "Okafor", "Lindqvist", "Moreau", "Tanaka", "Silva", "Novak",
                                           "Haddad", "Fischer", "Gentry", "Kowalski", "Mensah", "Park", "Rossi",
                                           "Duarte", "Berg", "Aziz", "Quinn", "Sato", "Weber"};
        static const NodeKind kinds[] = {NodeKind::person, NodeKind::project, NodeKind::topic, NodeKind::organization};
        static const MemoryKind memoryKinds[] = {MemoryKind::fact, MemoryKind::decision, MemoryKind::commitment,
                                                 MemoryKind::preference, MemoryKind::event};
        const Date base = bench::RetrievalCorpus::kNow.adding(-90 * bench::RetrievalCorpus::kDay);

        bench::RetrievalCorpus::fill(*sqlite, kSources, "none", false);
        sqlite->write([&](Database& db) {
            for (int i = 0; i < kEntities; ++i) {
                Node n;
                n.id = TypedID<Node>("node-" + std::to_string(i));
                n.kind = kinds[i % 4];
                n.name = n.kind == NodeKind::person
                             ? std::string(first[rng() % 20]) + " " + last[rng() % 20]
                             : words(1 + static_cast<int>(rng() % 2)) + " " + std::to_string(i);
                n.confidence = Confidence(0.7);
                n.createdAt = n.updatedAt = base.adding(i * 60.0);
                NodeRows::write(n, db);
            }
        });
        for (int start = 0; start < kMemories; start += 5000)
            sqlite->write([&](Database& db) {
                for (int i = start; i < start + 5000; ++i) {
                    Memory m;
                    m.id = TypedID<Memory>("memory-" + std::to_string(i));
                    m.kind = memoryKinds[i % 5];
                    m.statement = "Statement " + std::to_string(i) + ": " + words(8 + static_cast<int>(rng() % 12));
                    m.subjects = {TypedID<Node>("node-" + std::to_string(rng() % kEntities))};
                    m.confidence = Confidence(0.7);
                    m.provenance = Provenance{ProvenanceOrigin::llmExtraction, "bench", base, {}};
                    m.createdAt = m.updatedAt = base.adding(i * 30.0);
                    MemoryRows::insert(m, db);
                }
            });
        sqlite->write([&](Database& db) {
            for (int c = 0; c < kConversations; ++c)
                ConversationRows::insert(
                    Conversation::make(TypedID<Conversation>("conv-" + std::to_string(c)), words(3), false,
                                       std::nullopt, ConversationOrigin::daxel(), std::nullopt, std::nullopt,
                                       c % 50 == 0, base),
                    db);
        });
        const int messages = kConversations * kMessagesEach;
        for (int start = 0; start < messages; start += 5000)
            sqlite->write([&](Database& db) {
                for (int i = start; i < start + 5000; ++i) {
                    const TypedID<Conversation> conversation("conv-" + std::to_string(i % kConversations));
                    const Date at = base.adding(i * 60.0);
                    ChatMessageRows::upsert(
                        ChatMessage::make(TypedID<ChatMessage>("msg-" + std::to_string(i)), conversation,
                                          i % 2 ? ChatRole::assistant : ChatRole::user,
                                          {ChatContentBlock::text(words(20 + static_cast<int>(rng() % 60)))}, {},
                                          std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt,
                                          {}, at),
                        db);
                    ConversationRows::touch(conversation.rawValue, at, db);
                }
            });
        sqlite->databaseWriter().checkpoint(CheckpointMode::truncate);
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
    static SearchStore store;
    return store;
}

/// Times each call on its own and reports the median and the 95th percentile in milliseconds.
template <class Call>
void timeEachCall(benchmark::State& state, Call&& call) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        call();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["p50_ms"] = bench::percentile(ms, 0.50);
    state.counters["p95_ms"] = bench::percentile(ms, 0.95);
}

void BM_PaletteSearch(benchmark::State& state, const char* text) {
    auto& s = searchStore();
    const auto services = servicesOver(s);
    std::size_t rows = 0;
    timeEachCall(state, [&] {
        rows = CommandPaletteModel::search(services, MainWindowAvailability::everything(), text).size();
    });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["storeBuild_s"] = s.buildSeconds;
}
void BM_StoreCallConversations(benchmark::State& state, const char* text) {
    auto& s = searchStore();
    timeEachCall(state,
                 [&] { benchmark::DoNotOptimize(s.sqlite->conversations(ConversationQuery{text, std::nullopt, 6})); });
}
void BM_StoreCallNodes(benchmark::State& state, const char* text) {
    auto& s = searchStore();
    timeEachCall(state, [&] { benchmark::DoNotOptimize(s.store->nodes(NodeQuery{std::nullopt, text, 6, 0})); });
}
void BM_StoreCallTextSearchAndMemories(benchmark::State& state, const char* text) {
    auto& s = searchStore();
    TextSearchQuery q;
    q.text = text;
    q.filters.targetKinds = {SearchTargetKind::memory};
    q.limit = 6;
    timeEachCall(state, [&] {
        std::vector<TypedID<Memory>> ids;
        for (const auto& hit : s.store->searchText(q))
            if (auto* m = std::get_if<SearchTarget::MemoryTarget>(&hit.target.value)) ids.push_back(m->id);
        benchmark::DoNotOptimize(s.store->memories(ids));
    });
}
// "gen" is the query of the palette's examples, in about one text in twenty; "ka" is a
// two-letter prefix of a twelfth of the made-up words, so nearly every text matches it (one
// letter is searched as a whole word, not as a prefix).
BENCHMARK_CAPTURE(BM_PaletteSearch, gen, "gen")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_StoreCallConversations, gen, "gen")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_StoreCallNodes, gen, "gen")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_StoreCallTextSearchAndMemories, gen, "gen")->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_PaletteSearch, commonPrefix, "ka")->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK_CAPTURE(BM_StoreCallConversations, commonPrefix, "ka")->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK_CAPTURE(BM_StoreCallNodes, commonPrefix, "ka")->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK_CAPTURE(BM_StoreCallTextSearchAndMemories, commonPrefix, "ka")->Unit(benchmark::kMillisecond)->Iterations(100);

/// From creating the window to its first frame on screen.
void BM_WindowFirstFrame(benchmark::State& state) {
    bench::offscreenApplication<QApplication>("MainWindowBenchmark");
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

/// The share of a core the GUI thread uses while the window rests on a section, nothing changing:
/// three seconds of the event loop after three to settle (the lists loaded, the chat's turns
/// made), the main actor and the timers real as in the application. Scenes: 0 the window on
/// Dashboard over an empty memory (the floor); over the well-used memory, 1 Dashboard, 2 Agent
/// Chat on a conversation of 40 questions and their answers, 3 Memory, 4 Activity, 5 Wiki, 6 Settings,
/// 7 Graph over the memory's entities, given ten seconds to settle (its layout runs a while before
/// the nodes stand still). On Agent Chat the composer has the keyboard and its text cursor blinks,
/// two frames a second, until the application has had no input for the caret's quiet span, as in
/// the application: that scene settles for twelve seconds, past the span.
void BM_SectionAtRest(benchmark::State& state) {
    bench::offscreenApplication<QApplication>("MainWindowBenchmark");
    ui::ApplicationStyle::restCaretWhenIdle();
    const int scene = int(state.range(0));
    static const NavigationDestination destinations[] = {
        NavigationDestination::dashboard(), NavigationDestination::dashboard(),
        NavigationDestination::chat(TypedID<Conversation>("at-rest")), NavigationDestination::memoryList(),
        NavigationDestination::activity(), NavigationDestination::wiki(),
        NavigationDestination::settings(SettingsPane::general), NavigationDestination::graph()};
    static const char* const labels[] = {"empty window", "Dashboard", "Agent Chat, 40 answers", "Memory",
                                         "Activity", "Wiki", "Settings", "Graph, settled"};

    // The memory: the well-used one, or an empty one of its own.
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> store;
    const auto folder = bench::temporaryFolder("daxel-window-at-rest-");
    const auto clock = std::make_shared<FixedWallClock>(bench::RetrievalCorpus::kNow);
    if (scene == 0) {
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "memory.sqlite"), false, clock);
        store = std::make_shared<SharedStoreInterfaces>(sqlite);
    } else {
        sqlite = searchStore().sqlite;
        store = searchStore().store;
        // The chat shown: 40 questions and their answers, in Markdown with a citation.
        static const bool added = [&] {
            const TypedID<Conversation> id("at-rest");
            sqlite->createConversation(Conversation::make(id, "Release plan", false, std::nullopt,
                                                          ConversationOrigin::daxel(), std::nullopt, std::nullopt,
                                                          false, bench::RetrievalCorpus::kNow));
            for (int i = 0; i < 80; ++i)
                sqlite->saveMessage(ChatMessage::make(
                    TypedID<ChatMessage>("at-rest-" + std::to_string(i)), id, i % 2 ? ChatRole::assistant : ChatRole::user,
                    {ChatContentBlock::text(i % 2 ? "**Ann** and *Ben* are on release " + std::to_string(i) + " [1]."
                                                  : "Who is on the release " + std::to_string(i) + "?")},
                    {}, std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt, {},
                    bench::RetrievalCorpus::kNow.adding(i)));
            return true;
        }();
        (void)added;
    }
    auto settings = std::make_shared<JSONSettingsStore>(folder / "settings.json", clock);
    auto agent = std::make_shared<IdleAgent>();
    const DaxelServices services(store, settings, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, clock, nullptr, nullptr, agent, sqlite, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    ui::QtMainActor main;
    auto scheduler = std::make_shared<SystemScheduler>();
    auto sessions = std::make_shared<ChatSessionStore>(ChatDependencies{
        agent, sqlite, store, settings, nullptr, nullptr, clock, std::chrono::milliseconds(33), &main, scheduler,
        nullptr, false});
    sessions->start();
    // The chat's views and the panel's theme they use, as the application registers them with
    // its panel before the main window is made.
    static QQmlEngine panelEngine;
    static const bool installed = [] {
        PanelTheme::install(panelEngine, std::make_shared<AccessibilityPreferences>());
        ChatViews::install();
        return true;
    }();
    (void)installed;
    MainWindowEmbeds embeds;
    embeds.chat = MainWindowChatSection::embed(std::make_shared<ChatWorkspaceEmbed>(sessions));
    embeds.graph = GraphExplorerSection::mainWindowEmbed(sqlite, {}, main, *scheduler);
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    auto windowScene = std::make_shared<MainWindowScene>(services, nullptr, nullptr, nullptr, embeds,
                                                         std::make_shared<UserDefaultsMainWindowPreferences>(defaults),
                                                         MainWindowActions{}, main, *scheduler);
    auto controller = std::make_shared<MainWindowController>(
        windowScene, std::make_shared<ActivationPolicyController>(std::make_shared<SystemApplication>(), [](auto) {}),
        defaults);
    controller->show(destinations[scene]);
    bench::waitForFrame(*controller->window());

    double share = 0;
    for (auto _ : state) share = bench::guiThreadCorePercentAtRest(scene == 7 ? 10000 : scene == 2 ? 12000 : 3000, 3000);
    state.counters["core_percent"] = share;
    // The answers the chat made (it makes the latest turns of a long conversation first).
    int answers = 0;
    std::function<void(QQuickItem*)> count = [&](QQuickItem* at) {
        answers += at->objectName() == QLatin1String("answerAccessible") && at->isVisible();
        for (auto* child : at->childItems()) count(child);
    };
    count(controller->window()->contentItem());
    state.counters["answers_made"] = answers;
    state.counters["transcripts"] = double(controller->window()->findChildren<QObject*>("transcriptFlickable").size());
    state.counters["composers"] = double(controller->window()->findChildren<QObject*>("composerEditor").size());
    // The nodes the graph drew.
    std::size_t nodes = 0;
    for (const auto* canvas : controller->window()->findChildren<GraphCanvasView*>())
        nodes += canvas->plan().nodes.size();
    state.counters["graph_nodes"] = double(nodes);
    state.SetLabel(labels[scene]);
    controller.reset();
    windowScene.reset();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_SectionAtRest)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
