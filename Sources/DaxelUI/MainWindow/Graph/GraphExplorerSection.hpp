#pragma once
// The main window's Graph section: the factory that makes the section's one long-lived model
// with its layout settings and returns the shell's builder, and what each build does: the Graph
// screen over the builder's one adapter of that model, with entities opening in the main window and the shell's
// request applied to the model (refocus on a new focus; a first load only while idle).
//
// Main actor only.

#include "DaxelUI/MainWindow/Window/MainWindowEmbeds.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace daxel {
class GraphSnapshotProvider;
class Scheduler;
struct ForceLayoutParameters;
}  // namespace daxel

namespace daxel::ui {

class AppStatusModel;
class GraphExplorerAdapter;
class GraphExplorerViewModel;
class MainActor;

struct GraphExplorerSection {
    static constexpr int64_t yieldInterval = 8;
    static constexpr int64_t maxNodes = 1500;
    static constexpr const char* component = "qrc:/DaxelUI/MainWindow/Graph/qml/GraphExplorerView.qml";
    using Lookup = std::function<std::vector<TypedID<Node>>(const std::string&)>;

    /// Link distance 60, repulsion 900, gravity 0.04, theta 0.9, 400 iterations, settling below
    /// 0.05, seed 24301.
    static ForceLayoutParameters layoutParameters();

    /// Builds the one model over `provider` (offering memory search only with a lookup) and
    /// returns the builder of its sections; the model lives as long as the builder and the
    /// sections it made. With `status`, the model follows the memory: each pipeline report of
    /// new extractions refreshes it.
    static MainWindowEmbeds::GraphBuilder mainWindowEmbed(std::shared_ptr<GraphSnapshotProvider> provider,
                                                          Lookup lookup, MainActor& mainActor, Scheduler& scheduler,
                                                          std::shared_ptr<AppStatusModel> status = nullptr);

    /// One section over the model, on an adapter of its own: entities open in the main window
    /// through the context's navigation, and the request is applied.
    static EmbeddedView make(const std::shared_ptr<GraphExplorerViewModel>& model, const MainWindowEmbedContext& context,
                             const GraphSectionRequest& request);

private:
    static void prepare(GraphExplorerViewModel& model, const MainWindowEmbedContext& context,
                        const GraphSectionRequest& request);
    static std::shared_ptr<GraphExplorerAdapter> adapterOver(const std::shared_ptr<GraphExplorerViewModel>& model);
};

}  // namespace daxel::ui
