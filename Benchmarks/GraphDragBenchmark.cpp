// A drag on the Graph section's canvas on an X display: from an XTest pointer motion, the left
// button held, until the frame that shows the graph moved by it has been drawn. Over 1,500
// entities and 4,000 relations laid out to the end, on the whole screen (toolbar, legend, status
// line) and on the canvas and its pointer layer alone, beside the canvas over a model that loaded
// nothing (the floor: the same events, pan and frame, with nothing to draw). Software renderer,
// as the other display benchmarks. Needs an X display; without one the program runs itself again
// under xvfb-run.
#include "BenchmarkSupport.hpp"
#include "GraphScreenModel.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerSection.hpp"
#include "DaxelUIDesktopTests/XConnection.hpp"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace daxel;
using namespace daxel::ui;
using Clock = std::chrono::steady_clock;

namespace {

/// A shown window holding either the whole Graph screen or a bare item the canvas is attached to.
struct DragWindow {
    QQuickView view;
    std::unique_ptr<QQmlComponent> component;
    QQuickItem* root = nullptr;

    DragWindow(bench::GraphScreenModel& screen, bool wholeScreen) {
        PlatformWordingAdapter::install(*view.rootContext());
        view.setFlags(Qt::FramelessWindowHint);
        view.setGeometry(0, 0, 1200, 800);
        if (wholeScreen) {
            component = std::make_unique<QQmlComponent>(view.engine(), QUrl(GraphExplorerSection::component));
            root = qobject_cast<QQuickItem*>(component->createWithInitialProperties(
                {{"model", QVariant::fromValue(static_cast<QObject*>(screen.adapter.get()))}}, view.rootContext()));
        } else {
            root = new QQuickItem();
        }
        if (!root) return;
        root->setSize(QSizeF(1200, 800));
        root->setParentItem(view.contentItem());
        if (!wholeScreen) screen.adapter->attachCanvas(root);
        view.show();
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (!view.isExposed() && Clock::now() < limit) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        screen.main.drainUntilIdle();
    }
    ~DragWindow() { delete root; }
};

/// Presses in the middle of the window, then moves 8 points right and left in turn, each motion
/// timed until the frame drawn after the viewport followed it.
void drag(benchmark::State& state, bench::GraphScreenModel& screen, bool wholeScreen) {
    DragWindow window(screen, wholeScreen);
    if (!window.root || !window.view.isExposed())
        return state.SkipWithError(window.component ? window.component->errorString().toStdString().c_str()
                                                    : "the window was never shown");
    std::atomic<bool> moved = false, drawn = false;
    auto viewport = screen.model->viewport().observe([&](const auto&) { moved = true; });
    QObject::connect(&window.view, &QQuickWindow::frameSwapped, &window.view, [&] { drawn = moved.load(); },
                     Qt::DirectConnection);
    const QPoint middle = window.view.mapToGlobal(QPoint(600, 500));
    test::XConnection pointer;
    const auto waitForFrame = [&] {
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (!drawn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            screen.main.drain();
            if (Clock::now() > limit) return false;
        }
        return true;
    };
    // The press, then a first motion beyond the threshold: the drag pans from here on.
    pointer.move(middle);
    pointer.button(true);
    moved = drawn = false;
    pointer.move(middle + QPoint(8, 0));
    if (!waitForFrame()) {
        pointer.button(false);
        return state.SkipWithError("the drag never panned");
    }
    std::vector<double> ms;
    int step = 0;
    for (auto _ : state) {
        moved = drawn = false;
        const auto sent = Clock::now();
        pointer.move(middle + QPoint(++step % 2 ? 0 : 8, 0));
        if (!waitForFrame()) {
            pointer.button(false);
            return state.SkipWithError("no frame after a motion");
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    pointer.button(false);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    state.counters["p50_ms"] = bench::percentile(ms, 0.50);
    state.counters["p99_ms"] = bench::percentile(ms, 0.99);
    state.counters["nodes"] = static_cast<double>(screen.model->snapshot()->nodes.size());
}

bench::GraphScreenModel& graph1500() {
    static bench::GraphScreenModel screen(graphfixtures::makeGraph(1500, 4000), false);
    return screen;
}

void BM_DragFrameScreen1500(benchmark::State& state) { drag(state, graph1500(), true); }
BENCHMARK(BM_DragFrameScreen1500)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_DragFrameCanvas1500(benchmark::State& state) { drag(state, graph1500(), false); }
BENCHMARK(BM_DragFrameCanvas1500)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_DragFrameEmptyCanvas(benchmark::State& state) {
    static bench::GraphScreenModel screen(GraphSnapshot{}, false);
    drag(state, screen, false);
}
BENCHMARK(BM_DragFrameEmptyCanvas)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    if (!daxel::bench::onXDisplay(argc, argv)) return 1;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
