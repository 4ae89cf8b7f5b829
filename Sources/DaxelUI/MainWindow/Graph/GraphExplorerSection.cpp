#include "DaxelUI/MainWindow/Graph/GraphExplorerSection.hpp"

#include "DaxelCore/GraphLayout/ForceDirectedLayoutEngine.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerAdapter.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"

namespace daxel::ui {

void GraphExplorerViewModel::apply(const GraphSectionRequest& request) {
    if (!lastRequest || *lastRequest != request) {
        lastRequest = request;
        if (request.focus && *focus_ != request.focus) return focusOn(*request.focus, std::nullopt);
    }
    if (phase_->kind == Phase::Kind::idle) reload();
}

ForceLayoutParameters GraphExplorerSection::layoutParameters() {
    return ForceLayoutParameters{60, 900, 0.04, 0.9, 400, 0.05, 24301};
}

MainWindowEmbeds::GraphBuilder GraphExplorerSection::mainWindowEmbed(std::shared_ptr<GraphSnapshotProvider> provider,
                                                                     Lookup lookup, MainActor& mainActor,
                                                                     Scheduler& scheduler) {
    auto model = std::make_shared<GraphExplorerViewModel>(
        std::move(provider), std::make_shared<ForceDirectedLayoutEngine>(yieldInterval),
        std::make_shared<SystemWallClock>(), std::move(lookup), layoutParameters(), maxNodes, mainActor, scheduler);
    GraphExplorerAdapter::registerTypes();
    return [model](const MainWindowEmbedContext& context, const GraphSectionRequest& request) {
        return make(model, context, request);
    };
}

EmbeddedView GraphExplorerSection::make(const std::shared_ptr<GraphExplorerViewModel>& model,
                                        const MainWindowEmbedContext& context, const GraphSectionRequest& request) {
    model->onOpenEntity = [navigate = context.navigate](const TypedID<Node>& id) {
        if (navigate) navigate(NavigationDestination::entity(id));
    };
    model->apply(request);
    auto adapter = std::make_shared<GraphExplorerAdapter>(*model);
    adapter->retain(model);
    return EmbeddedView{component, adapter};
}

}  // namespace daxel::ui
