// The Dashboard: one `refresh()` of its model over a memory database of 100,000 captures beside
// the database's snapshot alone, and the page's first frame on the offscreen platform with a
// full snapshot, as the page opens and with its details open.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/Database/RowCoding.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardSectionAdapter.hpp"
#include "DaxelUI/MainWindow/Dashboard/DashboardViewModel.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowController.hpp"

using namespace daxel;
using namespace daxel::ui;

namespace {

constexpr double kNow = 790000000;  // an instant in 2026
// The page fills the main window's content size, as when the window opens on the Dashboard.
constexpr int kPageWidth = MainWindowController::contentWidth;
constexpr int kPageHeight = MainWindowController::contentHeight;

/// 100,000 captures one a minute up to now over four apps, 2,000 entities and 5,000 memories,
/// 1,000 model calls and 200 extraction runs; built once.
std::shared_ptr<SQLiteMemoryStore> dashboardStore() {
    static std::shared_ptr<SQLiteMemoryStore> store = [] {
        auto s = std::make_shared<SQLiteMemoryStore>(
            StoreLocation::file(bench::temporaryFolder("daxel-dashboard-bench-") / "memory.sqlite"), false,
            std::make_shared<FixedWallClock>(Date(kNow)));
        const std::string provenance = JSONColumn::encode(ProvenanceHeader{});
        const char* apps[] = {"Mail", "Firefox", "Chat", "Notes"};
        const char* nodeKinds[] = {"person", "project", "topic", "organization"};
        const char* memoryKinds[] = {"fact", "event", "decision", "commitment", "preference"};
        s->write([&](Database& db) {
            for (int64_t i = 0; i < 100000; ++i) {
                const Date at(kNow - static_cast<double>(100000 - i) * 60.0);
                db.execute(
                    "INSERT INTO source_records (id, kind, captured_at, last_seen_at, app_bundle_id, app_name, "
                    "text, content_hash, extraction_state) VALUES (?, 'window_text', ?, ?, ?, ?, 'text', ?, ?)",
                    {"src-" + std::to_string(i), at, at, apps[i % 4], apps[i % 4], "hash-" + std::to_string(i),
                     i % 20 == 0 ? "pending" : "done"});
            }
            for (int n = 0; n < 2000; ++n)
                db.execute(
                    "INSERT INTO nodes (id, kind, name, normalized_name, layer, confidence, is_user_verified, "
                    "provenance_json, created_at, updated_at) VALUES (?, ?, ?, ?, 'extracted', 0.8, 0, ?, ?, ?)",
                    {"node-" + std::to_string(n), nodeKinds[n % 4], "Entity " + std::to_string(n),
                     "entity " + std::to_string(n), provenance, Date(kNow - 1e6), Date(kNow - n * 10.0)});
            for (int m = 0; m < 5000; ++m) {
                const std::string id = "mem-" + std::to_string(m);
                db.execute(
                    "INSERT INTO memories (id, layer, kind, statement, confidence, status, occurred_at, "
                    "provenance_json, created_at, updated_at) VALUES (?, 'extracted', ?, ?, 0.7, 'active', ?, ?, ?, ?)",
                    {id, memoryKinds[m % 5], "Statement number " + std::to_string(m),
                     m % 3 == 0 ? DatabaseValue(Date(kNow + m * 100.0)) : DatabaseValue(), provenance,
                     Date(kNow - 2e6), Date(kNow - (5000 - m) * 100.0)});
                db.execute("INSERT OR IGNORE INTO memory_subjects (memory_id, node_id, position) VALUES (?, ?, 0)",
                           {id, "node-" + std::to_string(m % 2000)});
            }
            for (int t = 0; t < 1000; ++t)
                db.execute(
                    "INSERT INTO outbound_transmissions (id, occurred_at, provider_id, provider_name, endpoint_host, "
                    "is_local, model_id, purpose, byte_count, payload_preview, outcome, input_tokens, output_tokens) "
                    "VALUES (?, ?, 'p', 'Provider', 'api.example.com', 0, 'model', ?, 2048, 'preview', ?, 100, 50)",
                    {"tx-" + std::to_string(t), Date(kNow - t * 300.0), t % 2 ? "agent_chat" : "extraction",
                     t % 13 == 0 ? "failed" : "sent"});
            for (int r = 0; r < 200; ++r)
                db.execute(
                    "INSERT INTO extraction_runs (id, started_at, extractor_version, source_count, status, error) "
                    "VALUES (?, ?, 'v1', 20, ?, ?)",
                    {"run-" + std::to_string(r), Date(kNow - r * 3600.0), r % 10 == 0 ? "failed" : "succeeded",
                     r % 10 == 0 ? DatabaseValue("timed out") : DatabaseValue()});
        });
        return s;
    }();
    return store;
}

DaxelServices servicesOver(std::shared_ptr<SQLiteMemoryStore> store) {
    DaxelServices services(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, std::make_shared<FixedWallClock>(Date(kNow)), nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, false);
    services.dashboard = std::move(store);
    return services;
}

void BM_DashboardSnapshotAlone(benchmark::State& state) {
    auto store = dashboardStore();
    const auto request = DashboardRequest::make(Date(kNow), GregorianCalendar(TimeZone::utc()));
    for (auto _ : state) benchmark::DoNotOptimize(store->snapshot(request));
}
BENCHMARK(BM_DashboardSnapshotAlone)->Unit(benchmark::kMillisecond);

/// From the call to the stored snapshot, through the main actor.
void BM_DashboardRefresh(benchmark::State& state) {
    ManualMainActor main;
    VirtualScheduler scheduler;
    DashboardViewModel model(servicesOver(dashboardStore()), nullptr,
                             std::make_shared<GregorianCalendar>(TimeZone::utc()), main, scheduler);
    for (auto _ : state) {
        bool stored = false;
        model.refresh([&] { stored = true; });
        while (!stored) main.drainUntilIdle();
    }
}
BENCHMARK(BM_DashboardRefresh)->Unit(benchmark::kMillisecond);

/// Making the page over a loaded model and rendering its first frame: as it opens (details
/// folded, argument 0) and with the details open (argument 1).
void BM_DashboardFirstFrame(benchmark::State& state) {
    ManualMainActor main;
    VirtualScheduler scheduler;
    auto calendar = std::make_shared<GregorianCalendar>(TimeZone::utc());
    DashboardViewModel model(servicesOver(dashboardStore()), nullptr, calendar, main, scheduler);
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl("qrc:/DaxelUI/MainWindow/Dashboard/qml/DashboardView.qml"));
    for (auto _ : state) {
        state.PauseTiming();
        bool stored = false;
        auto adapter = std::make_unique<DashboardSectionAdapter>(model, nullptr, calendar, "Noor",
                                                                 [](const NavigationDestination&) {});
        model.refresh([&] { stored = true; });
        while (!stored) main.drainUntilIdle();
        QQuickWindow window;
        window.resize(kPageWidth, kPageHeight);
        state.ResumeTiming();
        auto* page = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"model", QVariant::fromValue(static_cast<QObject*>(adapter.get()))}, {"showsDetails", state.range(0) != 0}}));
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(kPageWidth, kPageHeight));
        benchmark::DoNotOptimize(window.grabWindow());
        state.PauseTiming();
        delete page;
        adapter.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DashboardFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The application lives in main, so it goes before the program's statics do.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
