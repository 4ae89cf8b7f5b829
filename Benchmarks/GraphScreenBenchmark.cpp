// The Graph section's screen, first frame on the offscreen platform with the software renderer:
// the model over 1,500 entities and 4,000 relations laid out to the end, one of them selected so
// the detail panel is open (and the same graph with nothing selected, no panel), beside the same
// screen over a model that loaded nothing ("No entities yet": the toolbar and an empty state, the
// floor). From the making of the screen's items to the end of the frame that shows them, and the
// making of the items alone.
#include "BenchmarkSupport.hpp"
#include "OffscreenQuick.hpp"

#include "GraphScreenModel.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerSection.hpp"

#include <QApplication>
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

QApplication& application() { return bench::offscreenApplication<QApplication>("GraphScreenBenchmark"); }
using bench::waitForFrame;

/// Each iteration makes the screen's items anew in a shown window whose engine made them once
/// before (the section's types are loaded, as when the user comes back to Graph) and waits for
/// the frame that draws them.
void firstFrame(benchmark::State& state, bench::GraphScreenModel& screen) {
    QQuickView view;
    PlatformWordingAdapter::install(*view.rootContext());
    view.resize(1200, 800);
    view.show();
    QQmlComponent component(view.engine(), QUrl(GraphExplorerSection::component));
    auto make = [&] {
        auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"model", QVariant::fromValue(static_cast<QObject*>(screen.adapter.get()))}}, view.rootContext()));
        if (!item) {
            state.SkipWithError(component.errorString().toStdString().c_str());
            return item;
        }
        item->setSize(view.size());
        item->setParentItem(view.contentItem());
        return item;
    };
    delete make();
    screen.main.drainUntilIdle();
    std::vector<double> ms, made;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        auto* item = make();
        if (!item) break;
        made.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        waitForFrame(view);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        state.PauseTiming();
        delete item;
        screen.main.drainUntilIdle();
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = bench::percentile(ms, 0.50);
    // Of which the making of the items (the rest is the frame: polish, sync, paint, render).
    state.counters["items_p50_ms"] = bench::percentile(made, 0.50);
    state.counters["nodes"] = static_cast<double>(screen.model->snapshot()->nodes.size());
}

void BM_GraphScreenFirstFrame1500WithPanel(benchmark::State& state) {
    application();
    static bench::GraphScreenModel screen(graphfixtures::makeGraph(1500, 4000));
    firstFrame(state, screen);
}
BENCHMARK(BM_GraphScreenFirstFrame1500WithPanel)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GraphScreenFirstFrame1500NoPanel(benchmark::State& state) {
    application();
    static bench::GraphScreenModel screen(graphfixtures::makeGraph(1500, 4000), false);
    firstFrame(state, screen);
}
BENCHMARK(BM_GraphScreenFirstFrame1500NoPanel)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GraphScreenFirstFrameEmpty(benchmark::State& state) {
    application();
    static bench::GraphScreenModel screen(GraphSnapshot{});
    firstFrame(state, screen);
}
BENCHMARK(BM_GraphScreenFirstFrameEmpty)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
