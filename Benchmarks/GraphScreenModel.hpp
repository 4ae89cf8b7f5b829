#pragma once
// The Graph section's model for the benchmarks that show its screen: over a given graph through
// the UI tests' scripted provider and layout engine, loaded and (when it has entities) laid out to
// the end, with the adapter the screen reads. The Qt application must exist first.

#include "DaxelCore/GraphLayout/ForceDirectedLayoutEngine.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelCoreTests/GraphLayoutFixtures.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerAdapter.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"
#include "DaxelUITests/MainWindow/GraphTestSupport.hpp"
#include "DaxelUITests/Support/PumpedMainActor.hpp"

#include <memory>

namespace daxel::bench {

struct GraphScreenModel {
    test::PumpedMainActor main;
    VirtualScheduler scheduler;
    std::shared_ptr<test::ScriptedGraphProvider> provider = std::make_shared<test::ScriptedGraphProvider>();
    std::shared_ptr<test::ScriptedLayoutEngine> engine = std::make_shared<test::ScriptedLayoutEngine>();
    std::shared_ptr<const WallClock> clock = std::make_shared<FixedWallClock>(Date(800'000'000));
    std::unique_ptr<ui::GraphExplorerViewModel> model;
    std::unique_ptr<ui::GraphExplorerAdapter> adapter;

    /// With `selectFirst` the graph's first entity is selected, so its panel is open.
    explicit GraphScreenModel(const GraphSnapshot& graph, bool selectFirst = true) {
        provider->answerAlways(graph);
        using Model = ui::GraphExplorerViewModel;
        model = std::make_unique<Model>(provider, engine, clock, Model::Lookup{}, graphfixtures::standardParameters(),
                                        1500, main, scheduler);
        model->setViewSize(1200, 800);
        model->reload();
        main.runUntil([&] { return !model->isLoadPending(); });
        if (!graph.nodes.empty()) {
            engine->last()->continuation.yield(
                ForceDirectedLayoutEngine::settledLayout(graph, graphfixtures::standardParameters(), std::nullopt));
            main.runUntil([&] { return model->layout()->has_value(); });
            engine->last()->continuation.finish();
            if (selectFirst) model->select(graph.nodes.front().id);
        }
        main.drainUntilIdle();
        ui::GraphExplorerAdapter::registerTypes();
        adapter = std::make_unique<ui::GraphExplorerAdapter>(*model, clock);
        adapter->setLocale("en_US");
    }
};

}  // namespace daxel::bench
