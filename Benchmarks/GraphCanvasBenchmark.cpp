// The Graph section's canvas and model at 1,500 entities and 4,000 relations, laid out by the
// engine: painting the plan of a 1,200 × 800 view at scale 1 and at the overview's scale into an
// image, beside an empty paint of the same image and a paint of the edges alone; showing one
// layout frame (index, fit and observers, timed from the engine's yield, so the consumer
// thread's hand-over to the main actor is included); the 150 accessibility children of the
// plan; and the search results of one keystroke.
#include "DaxelCore/GraphLayout/ForceDirectedLayoutEngine.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelCoreTests/GraphLayoutFixtures.hpp"
#include "DaxelUI/MainWindow/Graph/GraphCanvasView.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"
#include "DaxelUITests/MainWindow/GraphTestSupport.hpp"
#include "DaxelUITests/Support/PumpedMainActor.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "GraphCanvasBenchmark";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: torn down among the exit handlers, after Qt's own, it crashes.
    static auto& app = *new QApplication(argc, argv);
    return app;
}

/// The model over the seeded graph, laid out to the end, in a 1,200 × 800 view.
struct Bench {
    test::PumpedMainActor main;
    VirtualScheduler scheduler;
    GraphSnapshot graph = graphfixtures::makeGraph(1500, 4000);
    GraphLayout settled = ForceDirectedLayoutEngine::settledLayout(graph, graphfixtures::standardParameters(), std::nullopt);
    std::shared_ptr<test::ScriptedGraphProvider> provider = std::make_shared<test::ScriptedGraphProvider>();
    std::shared_ptr<test::ScriptedLayoutEngine> engine = std::make_shared<test::ScriptedLayoutEngine>();
    std::unique_ptr<GraphExplorerViewModel> model;

    Bench() {
        application();
        provider->answerAlways(graph);
        model = std::make_unique<GraphExplorerViewModel>(provider, engine, std::make_shared<FixedWallClock>(Date(0)),
                                                         GraphExplorerViewModel::Lookup{},
                                                         graphfixtures::standardParameters(), 1500, main, scheduler);
        model->setViewSize(1200, 800);
        model->reload();
        main.runUntil([&] { return !model->isLoadPending(); });
        engine->last()->continuation.yield(settled);
        main.runUntil([&] { return model->layout()->has_value(); });
    }
    static Bench& shared() {
        static Bench bench;
        return bench;
    }
    GraphRenderPlan planAt(double scale) {
        GraphRenderInput input = model->renderInput();
        input.viewport = GraphViewport(input.viewport.center, scale, 1200, 800);
        return GraphRenderPlanner::plan(input);
    }
};

void paintLoop(benchmark::State& state, const GraphRenderPlan& plan) {
    const auto colors = GraphCanvasColors::forBackground(QColor(40, 40, 40));
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        GraphCanvasDrawing::draw(plan, painter, false, colors);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["nodes"] = static_cast<double>(plan.nodes.size());
    state.counters["edges"] = static_cast<double>(plan.edges.size());
    state.counters["labels"] = static_cast<double>(plan.labels.size());
}

void BM_PaintAtScaleOne(benchmark::State& state) { paintLoop(state, Bench::shared().planAt(1.0)); }
BENCHMARK(BM_PaintAtScaleOne)->Unit(benchmark::kMillisecond);

void BM_PaintAtOverviewScale(benchmark::State& state) {
    auto& bench = Bench::shared();
    paintLoop(state, bench.planAt(bench.model->viewport()->scale));
}
BENCHMARK(BM_PaintAtOverviewScale)->Unit(benchmark::kMillisecond);

void BM_PaintEmpty(benchmark::State& state) {
    Bench::shared();
    paintLoop(state, GraphRenderPlan::empty());
}
BENCHMARK(BM_PaintEmpty)->Unit(benchmark::kMillisecond);

void BM_PaintEdgesOnlyAtScaleOne(benchmark::State& state) {
    GraphRenderPlan plan = Bench::shared().planAt(1.0);
    plan.nodes.clear();
    plan.labels.clear();
    plan.edgeLabels.clear();
    paintLoop(state, plan);
}
BENCHMARK(BM_PaintEdgesOnlyAtScaleOne)->Unit(benchmark::kMillisecond);

/// From the engine's yield to the end of the frame's showing.
void BM_ShowOneFrame(benchmark::State& state) {
    auto& bench = Bench::shared();
    auto& model = *bench.model;
    GraphLayout frame = bench.settled;
    frame.isSettled = false;
    int64_t shown = 0;
    auto observation = model.layout().observe([&](const auto&) { ++shown; });
    // Every frame differs from the one shown before, across the framework's repeated runs of
    // this function too (an equal frame would notify no one).
    static int64_t frameSerial = 1'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        frame.iterations = ++frameSerial;
        const int64_t before = shown;
        bench.engine->last()->continuation.yield(frame);
        state.ResumeTiming();
        bench.main.runUntil([&] { return shown > before; });
    }
}
BENCHMARK(BM_ShowOneFrame)->Unit(benchmark::kMillisecond);

void BM_AccessibleChildren(benchmark::State& state) {
    auto& bench = Bench::shared();
    const GraphRenderPlan plan = bench.planAt(bench.model->viewport()->scale);
    for (auto _ : state) benchmark::DoNotOptimize(GraphCanvasView::accessibleNodes(plan, bench.model->nodesByID()));
    state.counters["planNodes"] = static_cast<double>(plan.nodes.size());
}
BENCHMARK(BM_AccessibleChildren)->Unit(benchmark::kMicrosecond);

void BM_SearchResultsPerKeystroke(benchmark::State& state) {
    auto& model = *Bench::shared().model;
    const char* texts[] = {"e", "en", "ent", "enti", "entity 1"};
    std::size_t i = 0;
    for (auto _ : state) {
        model.searchText.set(texts[i++ % 5]);
        benchmark::DoNotOptimize(model.searchResults());
    }
}
BENCHMARK(BM_SearchResultsPerKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
