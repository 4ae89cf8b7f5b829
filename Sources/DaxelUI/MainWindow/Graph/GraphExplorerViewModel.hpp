#pragma once
// The model of the Graph section: it loads the part of the memory graph that a focus, a depth and
// the filters select, streams the layouts of that snapshot from the layout engine, and holds the
// camera, the selection, the hovered and the focus entity, the search text and one notice line.
//
// Main actor only. Provider and lookup calls run through the main actor's blocking runner. A
// layout run is consumed by a thread of its own that hands the main actor one frame at a time and
// takes the next only once that one has been shown, so the engine's newest-only buffer skips the
// frames the main actor had no time for; stopping the thread drops the stream, which stops the
// run. Every load and every layout frame carries the generation it started with and is dropped
// when that is no longer current. The camera's frames and the notice's dismissal are timers on
// the scheduler.

#include "DaxelCore/GraphLayout/GraphNavigation.hpp"
#include "DaxelCore/GraphLayout/GraphRenderPlan.hpp"
#include "DaxelCore/GraphLayout/GraphSpatialIndex.hpp"
#include "DaxelCore/GraphLayout/GraphViewport.hpp"
#include "DaxelCore/Protocols/GraphLayoutEngine.hpp"
#include "DaxelCore/Protocols/GraphSnapshotProvider.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"
#include "DaxelUI/MainWindow/Graph/GraphFilters.hpp"
#include "DaxelUI/MainWindow/Shared/WeakSelf.hpp"
#include "DaxelUI/MainWindow/Window/MainWindowEmbeds.hpp"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace daxel::ui {

class GraphExplorerViewModel {
public:
    using Done = std::function<void()>;
    /// Memory-wide name lookup: the ids of the entities of that name, best first. Runs off the
    /// main actor; throws on failure.
    using Lookup = std::function<std::vector<TypedID<Node>>(const std::string&)>;

    struct Phase {
        enum class Kind { failed, idle, loading, loaded };
        Kind kind = Kind::idle;
        std::string message;  ///< of `failed`
        static Phase failed(std::string message) { return Phase{Kind::failed, std::move(message)}; }
        static Phase idle() { return Phase{}; }
        static Phase loading() { return Phase{Kind::loading, {}}; }
        static Phase loaded() { return Phase{Kind::loaded, {}}; }
        bool operator==(const Phase&) const = default;
    };

    struct Connection {
        GraphEdgeSummary edge;
        GraphNodeSummary other;
        bool operator==(const Connection&) const = default;
    };

    static constexpr int64_t maximumDepth = 3;
    static constexpr int64_t maximumExpansionDepth = 6;
    static constexpr int64_t expansionBudget = 120;
    static constexpr double fitPadding = 48;
    /// What a node takes beyond its centre, its disc and the label under it, at the largest fit.
    static constexpr double fitClearance = 40;
    static constexpr double maximumFitScale = 1.6;
    /// How far inside the edges (and the overlays) a fit keeps every disc and name drawn.
    static constexpr double edgeMargin = 6;
    static constexpr double zoomInStep = 1.5;
    static constexpr double zoomOutStep = 0.6666666666666666;
    static constexpr double springResponse = 0.35;
    static constexpr MonotonicClock::Duration frameInterval = std::chrono::milliseconds(16);
    static constexpr double largestTimeStep = 0.05;
    static constexpr MonotonicClock::Duration noticeDuration = std::chrono::seconds(4);
    static constexpr double hitTolerance = 4;
    static constexpr double revealMargin = 60;
    static constexpr double revealScaleFloor = 0.4;
    static constexpr std::size_t searchResultLimit = 8;

    GraphExplorerViewModel(std::shared_ptr<GraphSnapshotProvider> provider, std::shared_ptr<GraphLayoutEngine> engine,
                           std::shared_ptr<const WallClock> clock, Lookup lookup, ForceLayoutParameters parameters,
                           int64_t maxNodes, MainActor& mainActor, Scheduler& scheduler);
    ~GraphExplorerViewModel();
    GraphExplorerViewModel(const GraphExplorerViewModel&) = delete;
    GraphExplorerViewModel& operator=(const GraphExplorerViewModel&) = delete;

    // Observed state.
    const Observed<Phase>& phase() const { return phase_; }
    const Observed<GraphSnapshot>& snapshot() const { return snapshot_; }
    const Observed<std::optional<GraphLayout>>& layout() const { return layout_; }
    const Observed<bool>& isArranging() const { return isArranging_; }
    const Observed<GraphViewport>& viewport() const { return viewport_; }
    const Observed<std::optional<TypedID<Node>>>& selection() const { return selection_; }
    const Observed<std::optional<TypedID<Node>>>& hovered() const { return hovered_; }
    const Observed<std::optional<TypedID<Node>>>& focus() const { return focus_; }
    const Observed<int64_t>& depth() const { return depth_; }
    const Observed<GraphFilters>& filters() const { return filters_; }
    const Observed<std::optional<std::string>>& notice() const { return notice_; }
    const Observed<bool>& isSearchingMemory() const { return isSearchingMemory_; }
    /// Written by the views.
    Observed<std::string> searchText;
    /// Set by the screen from the system's setting: with it, only settled layouts are shown and
    /// the camera jumps.
    Observed<bool> reduceMotion{false};
    /// Opens an entity's page; set by whoever shows the section.
    std::function<void(const TypedID<Node>&)> onOpenEntity;

    // Unobserved state, derived from the snapshot and the shown layout.
    const std::map<TypedID<Node>, GraphNodeSummary>& nodesByID() const { return nodesByID_; }
    const std::map<TypedID<Node>, std::vector<GraphEdgeSummary>>& adjacency() const { return adjacency_; }
    const std::map<TypedID<Node>, double>& radii() const { return radii_; }
    const GraphSpatialIndex& spatialIndex() const { return spatialIndex_; }
    int64_t generation() const { return generation_; }
    bool followsLayout() const { return followsLayout_; }
    int64_t maxNodes() const { return maxNodes_; }
    bool isAnimating() const { return animation_.has_value(); }
    bool isLoadPending() const { return loadPending_; }
    bool isLayoutRunning() const { return layoutRunning_; }
    std::optional<GraphSectionRequest> lastRequest;
    /// A handle that finds out when the model is gone, for views that must not keep it.
    WeakSelf<GraphExplorerViewModel>::Handle weakHandle() const { return self_.handle(); }

    // Loading.
    void reload();
    /// The shell's request: a new focus refocuses; otherwise an idle model makes its first load.
    void apply(const GraphSectionRequest& request);
    /// The memory may hold new or changed entities (the pipeline reported). A graph never loaded
    /// stays so; an empty or failed one loads again; a graph on screen takes the new and changed
    /// entities of its neighbourhood into what it shows, the laid-out nodes seeding the new run,
    /// with its camera, selection and focus kept. During a load the refresh follows that load.
    void memoryChanged();
    /// `done` runs once no load and no layout run is pending.
    void waitUntilIdle(Done done);
    void dismissNotice();
    std::optional<GraphNodeSummary> node(const TypedID<Node>& id) const;
    /// "1,500 entities, 4,012 connections, centered on Alma, showing the closest or best connected only".
    std::string summary() const;
    GraphRenderInput renderInput() const;
    /// The same, borrowing the model's graph instead of copying it: valid until the model changes.
    GraphRenderSource renderSource() const;

    // Camera.
    void setViewSize(double width, double height);
    /// The room the overlays floating over the canvas take from each edge, once for each way of
    /// keeping clear of them (below a corner box, or beside it); a fit takes the way that shows
    /// the graph largest, every node at least its clearance away from them.
    void setOverlayRoom(std::vector<GraphInsets> ways);
    void fitToContent();
    void showOverview();
    void pan(double dx, double dy);
    void zoom(double factor, GraphPoint around);
    void zoomIn() { zoomStep(zoomInStep); }
    void zoomOut() { zoomStep(zoomOutStep); }
    void toggleSmartZoom(GraphPoint at);

    // Selection, keyboard moves, search and connections.
    std::optional<GraphNodeSummary> selectedNode() const;
    std::optional<GraphNodeSummary> focusNode() const;
    std::vector<std::pair<NodeKind, int64_t>> kindCounts() const;
    void select(const std::optional<TypedID<Node>>& id);
    void hover(const std::optional<TypedID<Node>>& id);
    /// The entity under a view point, within 4 points of its rim.
    std::optional<TypedID<Node>> node(GraphPoint atView) const;
    void moveSelection(GraphDirection direction);
    void reveal(const TypedID<Node>& id);
    void openSelection();
    void open(const TypedID<Node>& id);
    void focusOn(const TypedID<Node>& id, std::optional<int64_t> depth = std::nullopt);
    void setDepth(int64_t depth);
    /// Adds the entity's neighbours to the view; the outcome is told in the notice.
    void expand(const TypedID<Node>& id, Done done = {});
    std::vector<GraphNodeSummary> searchResults() const;
    bool canSearchMemory() const { return static_cast<bool>(lookup_); }
    void submitSearch(Done done = {});
    std::vector<Connection> connections(const TypedID<Node>& id) const;

    // Filters.
    void setFilters(const GraphFilters& filters);
    void clearFilters() { setFilters(GraphFilters{}); }
    void toggleKind(NodeKind kind);

private:
    GraphQuery query(const std::optional<TypedID<Node>>& focus, int64_t depth, int64_t maxNodes) const;
    /// Loads the current neighbourhood and merges it into the graph shown.
    void refreshShown();
    /// Asks the provider for the current focus, depth and filters; the answer of the newest
    /// load only reaches `loaded` or `failed`, then the idle waiters and a refresh asked for
    /// meanwhile.
    void load(std::function<void(GraphExplorerViewModel&, GraphSnapshot)> loaded,
              std::function<void(GraphExplorerViewModel&, std::exception_ptr)> failed);
    void apply(GraphSnapshot snapshot, const std::optional<GraphLayout>& previous);
    void rebuildCaches();
    void startLayout(const std::optional<GraphLayout>& previous);
    void stopLayoutRun();
    /// A frame of the run `serial` arrived; false when the run is to stop.
    bool receiveFrame(uint64_t serial, int64_t token, const GraphLayout& layout);
    void layoutStreamEnded(uint64_t serial, int64_t token);
    void show(const GraphLayout& layout);
    void showNotice(std::string text);
    void notifyIfIdle();
    GraphViewport fitted() const;
    /// What each node of the layout draws: its disc and its name.
    std::vector<GraphNodeExtent> drawnExtents() const;
    void zoomStep(double factor);
    void animate(const GraphViewport& target);
    void stopAnimation();
    void scheduleAnimationFrame();
    void animationFrame(uint64_t serial);
    void revealSelection();
    std::string nameInView(const TypedID<Node>& id, const std::string& otherwise) const;

    std::shared_ptr<GraphSnapshotProvider> provider_;
    std::shared_ptr<GraphLayoutEngine> engine_;
    std::shared_ptr<const WallClock> clock_;
    Lookup lookup_;
    ForceLayoutParameters parameters_;
    int64_t maxNodes_;
    MainActor& main_;
    Scheduler& scheduler_;

    Observed<Phase> phase_;
    Observed<GraphSnapshot> snapshot_;
    Observed<std::optional<GraphLayout>> layout_;
    Observed<bool> isArranging_{false};
    Observed<GraphViewport> viewport_;
    Observed<std::optional<TypedID<Node>>> selection_;
    Observed<std::optional<TypedID<Node>>> hovered_;
    Observed<std::optional<TypedID<Node>>> focus_;
    Observed<int64_t> depth_{1};
    Observed<GraphFilters> filters_;
    Observed<std::optional<std::string>> notice_;
    Observed<bool> isSearchingMemory_{false};

    std::map<TypedID<Node>, GraphNodeSummary> nodesByID_;
    std::map<TypedID<Node>, std::vector<GraphEdgeSummary>> adjacency_;
    std::map<TypedID<Node>, double> radii_;
    GraphSpatialIndex spatialIndex_;
    int64_t generation_ = 0;
    bool followsLayout_ = true;
    std::vector<GraphInsets> overlayRoom_;

    uint64_t loadSerial_ = 0;
    bool loadPending_ = false;
    bool refreshAfterLoad_ = false;
    uint64_t layoutSerial_ = 0;
    bool layoutRunning_ = false;
    std::jthread layoutThread_;
    std::vector<Done> idleWaiters_;
    uint64_t animationSerial_ = 0;
    std::optional<ViewportAnimation> animation_;
    MonotonicClock::Instant animationPrevious_{};
    TimerHandle animationTimer_;
    uint64_t noticeSerial_ = 0;
    TimerHandle noticeTimer_;
    WeakSelf<GraphExplorerViewModel> self_{this};
};

}  // namespace daxel::ui
