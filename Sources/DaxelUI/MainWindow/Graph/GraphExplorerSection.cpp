#include "DaxelUI/MainWindow/Graph/GraphExplorerSection.hpp"

#include "DaxelCore/GraphLayout/ForceDirectedLayoutEngine.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerAdapter.hpp"
#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/MemoryChangeDetector.hpp"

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
                                                                     Scheduler& scheduler,
                                                                     std::shared_ptr<AppStatusModel> status) {
    auto model = std::make_shared<GraphExplorerViewModel>(
        std::move(provider), std::make_shared<ForceDirectedLayoutEngine>(yieldInterval),
        std::make_shared<SystemWallClock>(), std::move(lookup), layoutParameters(), maxNodes, mainActor, scheduler);
    if (status)
        followMemoryChanges(*status, [weak = model->weakHandle()] {
            if (auto* model = weak.get()) model->memoryChanged();
        });
    GraphExplorerAdapter::registerTypes();
    // One adapter for every build: a later request while the section stays on screen hands the
    // screen the object it already shows.
    auto shown = std::make_shared<std::shared_ptr<GraphExplorerAdapter>>();
    return [model, shown](const MainWindowEmbedContext& context, const GraphSectionRequest& request) {
        prepare(*model, context, request);
        if (!*shown) *shown = adapterOver(model);
        return EmbeddedView{component, *shown};
    };
}

EmbeddedView GraphExplorerSection::make(const std::shared_ptr<GraphExplorerViewModel>& model,
                                        const MainWindowEmbedContext& context, const GraphSectionRequest& request) {
    prepare(*model, context, request);
    return EmbeddedView{component, adapterOver(model)};
}

void GraphExplorerSection::prepare(GraphExplorerViewModel& model, const MainWindowEmbedContext& context,
                                   const GraphSectionRequest& request) {
    model.onOpenEntity = [navigate = context.navigate](const TypedID<Node>& id) {
        if (navigate) navigate(NavigationDestination::entity(id));
    };
    model.apply(request);
}

std::shared_ptr<GraphExplorerAdapter> GraphExplorerSection::adapterOver(const std::shared_ptr<GraphExplorerViewModel>& model) {
    auto adapter = std::make_shared<GraphExplorerAdapter>(*model);
    adapter->retain(model);
    return adapter;
}

}  // namespace daxel::ui
