// The Activity section's first frame on the offscreen platform with the software renderer:
// with 200 captures loaded and after three "Load Older" pages (800 rows), and the redraw after
// a selection change, beside an empty list of the same size (the floor); both first frames also
// in a window whose engine drew the section before. The captures are written once through the
// store's own inserts.
#include "BenchmarkSupport.hpp"
#include "OffscreenQuick.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStore/SharedStoreInterfaces.hpp"
#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Explorer/ActivitySectionAdapter.hpp"
#include "DaxelUI/MainWindow/Explorer/MemoryExplorerViewModel.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowModel.hpp"
#include "DaxelUI/MainWindow/Navigation/MainWindowPreferences.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace daxel;
using namespace daxel::ui;

namespace {

const Date benchNow(800'000'000);

struct CaptureStore {
    std::shared_ptr<SQLiteMemoryStore> sqlite;
    std::shared_ptr<SharedStoreInterfaces> store;
    CaptureStore() {
        const auto folder = bench::temporaryFolder("activity-list-bench-");
        sqlite = std::make_shared<SQLiteMemoryStore>(StoreLocation::file(folder / "daxel.sqlite"), false,
                                                     std::make_shared<FixedWallClock>(benchNow));
        static const char* const apps[][2] = {{"org.mozilla.firefox", "Firefox"}, {"org.gnome.TextEditor", "Text Editor"},
                                              {"com.example.Chat", "Chat"}, {"org.mozilla.thunderbird", "Thunderbird"}};
        for (int i = 0; i < 1000; ++i) {
            SourceRecord r;
            r.id = TypedID<SourceRecord>("src-" + std::to_string(i));
            r.kind = SourceKind::windowText;
            r.capturedAt = r.lastSeenAt = benchNow.adding(-60.0 * (1000 - i));
            r.seenCount = 1;
            r.app = AppIdentity{std::string(apps[i % 4][0]), apps[i % 4][1], std::nullopt};
            r.windowTitle = std::string(apps[i % 4][1]) + " window " + std::to_string(i);
            r.text = "Captured text " + std::to_string(i);
            r.contentHash = "hash-" + std::to_string(i);
            sqlite->insertSource(r);
        }
        store = std::make_shared<SharedStoreInterfaces>(sqlite);
    }
};

CaptureStore& captures() {
    static CaptureStore store;
    return store;
}

QGuiApplication& application() { return bench::offscreenApplication<QGuiApplication>("ActivityListBenchmark"); }
using bench::waitForFrame;

struct ActivityBench {
    ManualMainActor main;
    VirtualScheduler scheduler;
    MemoryExplorerViewModel explorer{captures().store, nullptr, std::make_shared<FixedWallClock>(benchNow), main,
                                     scheduler};
    MainWindowModel window{MainWindowAvailability{},
                           std::make_shared<UserDefaultsMainWindowPreferences>(std::make_shared<InMemoryUserDefaults>())};
    std::unique_ptr<ActivitySectionAdapter> adapter;

    explicit ActivityBench(int olderPages) {
        explorer.section.set(ExplorerSection::activity);
        explorer.reload();
        main.drainUntilIdle();
        for (int i = 0; i < olderPages; ++i) {
            explorer.loadMoreActivity();
            main.drainUntilIdle();
        }
        adapter = std::make_unique<ActivitySectionAdapter>(explorer, window);
    }
};

std::unique_ptr<QQuickView> makeView() {
    auto view = std::make_unique<QQuickView>();
    PlatformWordingAdapter::install(*view->rootContext());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1120, 760);
    return view;
}

void firstFrame(benchmark::State& state, int olderPages) {
    application();
    ActivityBench bench(olderPages);
    std::vector<double> ms;
    for (auto _ : state) {
        auto view = makeView();
        const auto started = std::chrono::steady_clock::now();
        view->setInitialProperties({{"model", QVariant::fromValue(static_cast<QObject*>(bench.adapter.get()))}});
        view->setSource(QUrl("qrc:/DaxelUI/MainWindow/Explorer/qml/ActivitySectionView.qml"));
        view->show();
        waitForFrame(*view);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["rows"] = static_cast<double>(bench.adapter->list()["rows"].toList().size());
    state.counters["p50_ms"] = bench::percentile(ms, 0.50);
}
/// The same in a window whose engine already drew the section once, as when the user comes
/// back to Activity: the section's types are loaded, its items are made anew.
void warmFirstFrame(benchmark::State& state, int olderPages) {
    application();
    ActivityBench bench(olderPages);
    auto view = makeView();
    view->show();
    QQmlComponent component(view->engine(), QUrl("qrc:/DaxelUI/MainWindow/Explorer/qml/ActivitySectionView.qml"));
    auto make = [&] {
        auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"model", QVariant::fromValue(static_cast<QObject*>(bench.adapter.get()))}}, view->rootContext()));
        item->setSize(view->size());
        item->setParentItem(view->contentItem());
        return item;
    };
    delete make();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        auto* item = make();
        waitForFrame(*view);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        delete item;
    }
    state.counters["p50_ms"] = bench::percentile(ms, 0.50);
}
void BM_ActivityWarmFirstFrame200(benchmark::State& state) { warmFirstFrame(state, 0); }
void BM_ActivityWarmFirstFrame800(benchmark::State& state) { warmFirstFrame(state, 3); }
BENCHMARK(BM_ActivityWarmFirstFrame200)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ActivityWarmFirstFrame800)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ActivityFirstFrame200(benchmark::State& state) { firstFrame(state, 0); }
void BM_ActivityFirstFrame800(benchmark::State& state) { firstFrame(state, 3); }
BENCHMARK(BM_ActivityFirstFrame200)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ActivityFirstFrame800)->Unit(benchmark::kMillisecond)->Iterations(10);

/// A selection change among the 800 rows, to the frame that shows it with the capture's detail.
void BM_ActivitySelectionRedraw(benchmark::State& state) {
    application();
    ActivityBench bench(3);
    auto view = makeView();
    view->setInitialProperties({{"model", QVariant::fromValue(static_cast<QObject*>(bench.adapter.get()))}});
    view->setSource(QUrl("qrc:/DaxelUI/MainWindow/Explorer/qml/ActivitySectionView.qml"));
    view->show();
    waitForFrame(*view);
    int next = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto id = QString::fromStdString("src-" + std::to_string(999 - (next++ % 20)));
        const auto started = std::chrono::steady_clock::now();
        bench.adapter->selectRow(id);
        waitForFrame(*view);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["p50_ms"] = bench::percentile(ms, 0.50);
}
BENCHMARK(BM_ActivitySelectionRedraw)->Unit(benchmark::kMillisecond)->Iterations(20);

/// The floor: an empty list view of the same size.
void BM_EmptyListViewFirstFrame(benchmark::State& state) {
    application();
    std::vector<double> ms;
    for (auto _ : state) {
        QQuickView view;
        view.resize(1120, 760);
        const auto started = std::chrono::steady_clock::now();
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nListView { width: 1120; height: 760; model: [] }", QUrl());
        auto* root = qobject_cast<QQuickItem*>(component.create());
        root->setParentItem(view.contentItem());
        view.show();
        waitForFrame(view);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        delete root;
    }
    state.counters["p50_ms"] = bench::percentile(ms, 0.50);
}
BENCHMARK(BM_EmptyListViewFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
