#include "DaxelUI/MainWindow/Graph/GraphExplorerViewModel.hpp"

#include "DaxelCore/GraphLayout/GraphNodeMetrics.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace daxel::ui {

namespace {

/// The consumer's wait for the main actor to have shown (or refused) the frame it handed over.
class GraphFrameGate {
public:
    void open(bool goOn) {
        {
            std::lock_guard lock(mutex_);
            state_ = goOn ? State::goOn : State::stop;
        }
        opened_.notify_all();
    }
    /// True when the consumer is to take the next frame.
    bool wait(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, stop, [&] { return state_ != State::waiting; });
        return state_ == State::goOn && !stop.stop_requested();
    }

private:
    enum class State { waiting, goOn, stop };
    std::mutex mutex_;
    std::condition_variable_any opened_;
    State state_ = State::waiting;
};

int64_t clampedGraphDepth(int64_t depth) {
    return std::clamp<int64_t>(depth, 1, GraphExplorerViewModel::maximumDepth);
}

std::string graphCountedNoun(int64_t count, const char* one, const char* many) {
    return DisplayText::integer(count) + " " + (count == 1 ? one : many);
}

/// Case- and diacritic-insensitive form of a name for matching.
std::string graphSearchFolded(std::string_view text) { return Text::lowercased(Text::foldingDiacritics(Text::caseFolded(text))); }

bool graphNameOrdered(const std::string& a, const std::string& b) { return Text::localizedStandardCompare(a, b) < 0; }

}  // namespace

GraphExplorerViewModel::GraphExplorerViewModel(std::shared_ptr<GraphSnapshotProvider> provider,
                                               std::shared_ptr<GraphLayoutEngine> engine,
                                               std::shared_ptr<const WallClock> clock, Lookup lookup,
                                               ForceLayoutParameters parameters, int64_t maxNodes,
                                               MainActor& mainActor, Scheduler& scheduler)
    : provider_(std::move(provider)),
      engine_(std::move(engine)),
      clock_(std::move(clock)),
      lookup_(std::move(lookup)),
      parameters_(parameters),
      maxNodes_(maxNodes),
      main_(mainActor),
      scheduler_(scheduler) {}

GraphExplorerViewModel::~GraphExplorerViewModel() = default;

// MARK: - Loading

GraphQuery GraphExplorerViewModel::query(const std::optional<TypedID<Node>>& focus, int64_t depth,
                                         int64_t maxNodes) const {
    GraphQuery q;
    q.focus = focus;
    q.depth = depth;
    const GraphFilters& filters = *filters_;
    if (!filters.kinds.empty()) q.kinds = filters.kinds;
    q.edgeKinds = std::nullopt;
    q.updatedWithin = GraphTimeWindows::interval(filters.time, clock_->now());
    q.minimumConfidence = filters.minimumConfidence;
    q.maxNodes = maxNodes;
    return q;
}

void GraphExplorerViewModel::reload() {
    const int64_t token = ++generation_;
    if (snapshot_->nodes.empty()) phase_.set(Phase::loading());
    load(
        [token](GraphExplorerViewModel& self, GraphSnapshot result) {
            if (token == self.generation_) self.apply(std::move(result), *self.layout_);
        },
        [token](GraphExplorerViewModel& self, std::exception_ptr error) {
            if (token != self.generation_) return;
            self.stopLayoutRun();
            self.isArranging_.set(false);
            self.phase_.set(Phase::failed(DisplayText::errorMessage(error)));
        });
}

void GraphExplorerViewModel::memoryChanged() {
    if (phase_->kind == Phase::Kind::idle) return;
    if (loadPending_) {
        refreshAfterLoad_ = true;
        return;
    }
    if (snapshot_->nodes.empty() || phase_->kind == Phase::Kind::failed) return reload();
    refreshShown();
}

void GraphExplorerViewModel::refreshShown() {
    const int64_t token = generation_;
    load(
        [token](GraphExplorerViewModel& self, GraphSnapshot result) {
            if (token != self.generation_) return;
            const auto budget = std::max<int64_t>(self.maxNodes_, int64_t(self.snapshot_->nodes.size()));
            GraphSnapshot merged = self.snapshot_->merging(result, budget);
            if (merged == *self.snapshot_) return;
            ++self.generation_;
            self.apply(std::move(merged), *self.layout_);
        },
        // The graph on screen stays as it was; the next report tries again.
        [](GraphExplorerViewModel&, std::exception_ptr) {});
}

void GraphExplorerViewModel::load(std::function<void(GraphExplorerViewModel&, GraphSnapshot)> loaded,
                                  std::function<void(GraphExplorerViewModel&, std::exception_ptr)> failed) {
    const GraphQuery q = query(*focus_, *depth_, maxNodes_);
    const uint64_t serial = ++loadSerial_;  // the previous load's answer is now dropped as cancelled
    loadPending_ = true;
    auto weak = self_.handle();
    const auto finish = [weak, serial](const auto& handle) {
        auto* self = weak.get();
        if (!self || serial != self->loadSerial_) return;
        self->loadPending_ = false;
        handle(*self);
        self->notifyIfIdle();
        if (std::exchange(self->refreshAfterLoad_, false)) self->memoryChanged();
    };
    main_.runBlocking<GraphSnapshot>(
        [provider = provider_, q] { return provider->graph(q); },
        [finish, loaded = std::move(loaded)](GraphSnapshot result) mutable {
            finish([&](GraphExplorerViewModel& self) { loaded(self, std::move(result)); });
        },
        [finish, failed = std::move(failed)](std::exception_ptr error) {
            finish([&](GraphExplorerViewModel& self) { failed(self, error); });
        });
}

void GraphExplorerViewModel::apply(GraphSnapshot snapshot, const std::optional<GraphLayout>& previous) {
    snapshot_.set(std::move(snapshot));
    rebuildCaches();
    phase_.set(Phase::loaded());
    if (*selection_ && !nodesByID_.contains(**selection_)) selection_.set(std::nullopt);
    if (*hovered_ && !nodesByID_.contains(**hovered_)) hovered_.set(std::nullopt);
    startLayout(previous);
}

void GraphExplorerViewModel::rebuildCaches() {
    std::map<TypedID<Node>, GraphNodeSummary> nodes;
    std::map<TypedID<Node>, double> radii;
    std::map<TypedID<Node>, std::vector<GraphEdgeSummary>> adjacency;
    for (const auto& node : snapshot_->nodes) {
        nodes.insert_or_assign(node.id, node);
        radii.insert_or_assign(node.id, GraphNodeMetrics::radius(node.degree));
    }
    for (const auto& edge : snapshot_->edges) {
        adjacency[edge.from].push_back(edge);
        adjacency[edge.to].push_back(edge);
    }
    nodesByID_ = std::move(nodes);
    radii_ = std::move(radii);
    adjacency_ = std::move(adjacency);
}

void GraphExplorerViewModel::stopLayoutRun() {
    if (layoutThread_.joinable()) {
        layoutThread_.request_stop();
        layoutThread_.join();
    }
    layoutThread_ = std::jthread();
    ++layoutSerial_;  // frames already posted by the stopped run are dropped
    layoutRunning_ = false;
}

void GraphExplorerViewModel::startLayout(const std::optional<GraphLayout>& previous) {
    stopLayoutRun();
    if (snapshot_->nodes.empty()) {
        layout_.set(std::nullopt);
        spatialIndex_ = GraphSpatialIndex({}, {});
        isArranging_.set(false);
        notifyIfIdle();
        return;
    }
    isArranging_.set(true);
    AsyncStream<GraphLayout> stream = engine_->layout(*snapshot_, parameters_, previous);
    const int64_t token = generation_;
    const uint64_t serial = layoutSerial_;
    layoutRunning_ = true;
    layoutThread_ = std::jthread([stream = std::move(stream), &main = main_, weak = self_.handle(), token,
                                  serial](std::stop_token stop) mutable {
        for (;;) {
            std::optional<GraphLayout> next;
            try {
                next = stream.next(stop);
            } catch (...) {
                next.reset();  // the engine never fails; an ending with an error is an ending
            }
            if (stop.stop_requested()) return;
            if (!next) break;
            auto gate = std::make_shared<GraphFrameGate>();
            main.post([weak, serial, token, layout = std::move(*next), gate] {
                auto* self = weak.get();
                gate->open(self && self->receiveFrame(serial, token, layout));
            });
            if (!gate->wait(stop)) return;
        }
        main.post([weak, serial, token] {
            if (auto* self = weak.get()) self->layoutStreamEnded(serial, token);
        });
    });
}

bool GraphExplorerViewModel::receiveFrame(uint64_t serial, int64_t token, const GraphLayout& layout) {
    if (serial != layoutSerial_) return false;
    if (token != generation_) {
        layoutRunning_ = false;
        notifyIfIdle();
        return false;
    }
    if (!*reduceMotion || layout.isSettled) show(layout);
    return true;
}

void GraphExplorerViewModel::layoutStreamEnded(uint64_t serial, int64_t token) {
    if (serial != layoutSerial_) return;
    layoutRunning_ = false;
    if (token == generation_) isArranging_.set(false);
    notifyIfIdle();
}

void GraphExplorerViewModel::show(const GraphLayout& layout) {
    layout_.set(layout);
    spatialIndex_ = GraphSpatialIndex(layout.positions, radii_);
    if (layout.isSettled) isArranging_.set(false);
    if (followsLayout_ && viewport_->viewWidth > 0) {
        stopAnimation();
        viewport_.set(fitted());
    }
}

void GraphExplorerViewModel::waitUntilIdle(Done done) {
    idleWaiters_.push_back(std::move(done));
    notifyIfIdle();
}

void GraphExplorerViewModel::notifyIfIdle() {
    if (loadPending_ || layoutRunning_ || idleWaiters_.empty()) return;
    auto waiters = std::exchange(idleWaiters_, {});
    for (auto& waiter : waiters)
        if (waiter) waiter();
}

void GraphExplorerViewModel::showNotice(std::string text) {
    notice_.set(std::move(text));
    const uint64_t serial = ++noticeSerial_;
    noticeTimer_ = scheduler_.scheduleAfter(noticeDuration, [&main = main_, weak = self_.handle(), serial] {
        main.post([weak, serial] {
            auto* self = weak.get();
            if (self && self->noticeSerial_ == serial) self->notice_.set(std::nullopt);
        });
    });
}

void GraphExplorerViewModel::dismissNotice() {
    ++noticeSerial_;
    noticeTimer_ = TimerHandle();
    notice_.set(std::nullopt);
}

std::optional<GraphNodeSummary> GraphExplorerViewModel::node(const TypedID<Node>& id) const {
    auto it = nodesByID_.find(id);
    if (it == nodesByID_.end()) return std::nullopt;
    return it->second;
}

std::string GraphExplorerViewModel::summary() const {
    const GraphSnapshot& shown = *snapshot_;
    std::string text = graphCountedNoun(static_cast<int64_t>(shown.nodes.size()), "entity", "entities") + ", " +
                       graphCountedNoun(static_cast<int64_t>(shown.edges.size()), "connection", "connections");
    if (auto center = focusNode()) text += ", centered on " + center->name;
    if (shown.truncated) text += ", showing the closest or best connected only";
    return text;
}

GraphRenderInput GraphExplorerViewModel::renderInput() const {
    const GraphRenderSource source = renderSource();
    return GraphRenderInput{source.nodes, source.edges, source.positions, source.index, source.viewport,
                            source.selection, source.hovered, source.focus};
}

GraphRenderSource GraphExplorerViewModel::renderSource() const {
    static const std::map<TypedID<Node>, GraphPoint> noPositions;
    return GraphRenderSource{nodesByID_, snapshot_->edges, *layout_ ? (*layout_)->positions : noPositions,
                             spatialIndex_, *viewport_, *selection_, *hovered_, *focus_};
}

// MARK: - Camera

std::vector<GraphNodeExtent> GraphExplorerViewModel::drawnExtents() const {
    std::vector<GraphNodeExtent> out;
    out.reserve((*layout_)->positions.size());
    for (const auto& [id, point] : (*layout_)->positions) {
        const auto found = nodesByID_.find(id);
        if (found == nodesByID_.end()) continue;
        const GraphNodeSummary& node = found->second;
        // The selected or focused node's name is drawn bold in a pill of its own, up to 220 points.
        const bool pinned = (*selection_ && **selection_ == id) || (*focus_ && **focus_ == id);
        const double width =
            pinned ? GraphLabelPlanner::estimatedWidth(node.name, GraphRenderPlanner::labelFontSize * 1.1, 220) + 10
                   : GraphLabelPlanner::estimatedWidth(node.name, GraphRenderPlanner::labelFontSize,
                                                       GraphRenderPlanner::maximumLabelWidth);
        out.push_back(GraphNodeExtent{point, GraphNodeMetrics::radius(node.degree), GraphRenderPlanner::minimumDotRadius,
                                      width, 3 + GraphRenderPlanner::labelHeight, pinned});
    }
    return out;
}

GraphViewport GraphExplorerViewModel::fitted() const {
    const auto& bounds = (*layout_)->bounds;
    const auto nodes = drawnExtents();
    // The fit keeps the centres `fitPadding` from the edges; where a name would still be cut at
    // an edge (a long name near one), the largest view that shows every disc and name whole.
    const auto whole = [&](const GraphViewport& fit, const GraphInsets& room) {
        const GraphInsets edge{room.top + edgeMargin, room.left + edgeMargin, room.bottom + edgeMargin,
                               room.right + edgeMargin};
        if (fit.showsWhole(nodes, edge, GraphDetailLevels::standardThreshold)) return fit;
        const GraphViewport drawn = fit.fittingWhole(nodes, edge, maximumFitScale, GraphDetailLevels::standardThreshold);
        return drawn.scale < fit.scale ? drawn : fit;
    };
    GraphViewport best = whole(viewport_->fitting(bounds, fitPadding, maximumFitScale), GraphInsets{});
    for (std::size_t i = 0; i < overlayRoom_.size(); ++i) {
        const GraphInsets& room = overlayRoom_[i];
        const auto margin = [](double taken) { return std::max(fitPadding, taken > 0 ? taken + fitClearance : 0); };
        const GraphViewport way = whole(viewport_->fitting(bounds, GraphInsets{margin(room.top), margin(room.left),
                                                                               margin(room.bottom), margin(room.right)},
                                                           maximumFitScale),
                                        room);
        if (i == 0 || way.scale > best.scale) best = way;
    }
    return best;
}

void GraphExplorerViewModel::setOverlayRoom(std::vector<GraphInsets> ways) {
    if (ways == overlayRoom_) return;
    overlayRoom_ = std::move(ways);
    if (followsLayout_ && *layout_ && viewport_->viewWidth > 0) viewport_.set(fitted());
}

void GraphExplorerViewModel::setViewSize(double width, double height) {
    if (width == viewport_->viewWidth && height == viewport_->viewHeight) return;
    const double oldWidth = viewport_->viewWidth;
    viewport_.modify([&](GraphViewport& v) { v.viewWidth = width; });
    viewport_.modify([&](GraphViewport& v) { v.viewHeight = height; });
    if (oldWidth > 0 && !followsLayout_) return;
    if (*layout_) viewport_.set(fitted());
}

void GraphExplorerViewModel::fitToContent() {
    if (!*layout_) return;
    followsLayout_ = true;
    animate(fitted());
}

void GraphExplorerViewModel::showOverview() {
    focus_.set(std::nullopt);
    followsLayout_ = true;
    reload();
}

void GraphExplorerViewModel::pan(double dx, double dy) {
    stopAnimation();
    followsLayout_ = false;
    viewport_.modify([&](GraphViewport& v) { v.pan(dx, dy); });
}

void GraphExplorerViewModel::zoom(double factor, GraphPoint around) {
    stopAnimation();
    followsLayout_ = false;
    viewport_.modify([&](GraphViewport& v) { v.zoom(factor, around); });
}

void GraphExplorerViewModel::zoomStep(double factor) {
    followsLayout_ = false;
    GraphViewport target = *viewport_;
    target.zoom(factor, GraphPoint{target.viewWidth / 2, target.viewHeight / 2});
    animate(target);
}

void GraphExplorerViewModel::toggleSmartZoom(GraphPoint at) {
    if (!*layout_) return;
    const GraphViewport fit = fitted();
    if (viewport_->scale > 1.5 * fit.scale) {
        followsLayout_ = true;
        animate(fit);
        return;
    }
    followsLayout_ = false;
    GraphViewport target = *viewport_;
    target.zoom(std::max(2.0, 1.0 / target.scale), at);
    animate(target);
}

void GraphExplorerViewModel::stopAnimation() {
    ++animationSerial_;
    animationTimer_ = TimerHandle();
    animation_.reset();
}

void GraphExplorerViewModel::animate(const GraphViewport& target) {
    stopAnimation();
    if (*reduceMotion) {
        viewport_.set(target);
        return;
    }
    animation_.emplace(*viewport_, target, CriticallyDampedSpring(springResponse));
    animationPrevious_ = scheduler_.now();
    scheduleAnimationFrame();
}

void GraphExplorerViewModel::scheduleAnimationFrame() {
    animationTimer_ = scheduler_.scheduleAfter(
        frameInterval, [&main = main_, weak = self_.handle(), serial = animationSerial_] {
            main.post([weak, serial] {
                if (auto* self = weak.get()) self->animationFrame(serial);
            });
        });
}

void GraphExplorerViewModel::animationFrame(uint64_t serial) {
    if (serial != animationSerial_ || !animation_) return;
    const auto now = scheduler_.now();
    const double dt = std::chrono::duration<double>(now - animationPrevious_).count();
    animationPrevious_ = now;
    viewport_.set(animation_->step(std::min(dt, largestTimeStep)));
    if (animation_->isFinished()) {
        animation_.reset();
        animationTimer_ = TimerHandle();
        return;
    }
    scheduleAnimationFrame();
}

// MARK: - Selection, moves, search and connections

std::optional<GraphNodeSummary> GraphExplorerViewModel::selectedNode() const {
    return *selection_ ? node(**selection_) : std::nullopt;
}

std::optional<GraphNodeSummary> GraphExplorerViewModel::focusNode() const {
    return *focus_ ? node(**focus_) : std::nullopt;
}

std::vector<std::pair<NodeKind, int64_t>> GraphExplorerViewModel::kindCounts() const {
    std::map<NodeKind, int64_t> counts;
    for (const auto& n : snapshot_->nodes) ++counts[n.kind];
    std::vector<std::pair<NodeKind, int64_t>> out;
    for (NodeKind kind : allCases<NodeKind>())
        if (auto it = counts.find(kind); it != counts.end() && it->second > 0) out.emplace_back(kind, it->second);
    return out;
}

void GraphExplorerViewModel::select(const std::optional<TypedID<Node>>& id) {
    if (!id) {
        selection_.set(std::nullopt);
        return;
    }
    if (*selection_ == id) return;
    selection_.set(nodesByID_.contains(*id) ? id : std::nullopt);
}

void GraphExplorerViewModel::hover(const std::optional<TypedID<Node>>& id) { hovered_.set(id); }

std::optional<TypedID<Node>> GraphExplorerViewModel::node(GraphPoint atView) const {
    const GraphViewport& v = *viewport_;
    if (!(v.scale > 0)) return std::nullopt;
    const GraphPoint point{v.center.x + (atView.x - v.viewWidth / 2) / v.scale,
                           v.center.y + (atView.y - v.viewHeight / 2) / v.scale};
    return spatialIndex_.hitTest(point, hitTolerance / v.scale);
}

void GraphExplorerViewModel::moveSelection(GraphDirection direction) {
    if (!*layout_ || (*layout_)->positions.empty()) return;
    const auto& positions = (*layout_)->positions;
    if (*selection_ && positions.contains(**selection_)) {
        const TypedID<Node> from = **selection_;
        std::set<TypedID<Node>> neighbors;
        if (auto it = adjacency_.find(from); it != adjacency_.end())
            for (const auto& edge : it->second) neighbors.insert(edge.from == from ? edge.to : edge.from);
        if (auto next = GraphNavigation::next(from, direction, positions, neighbors)) {
            selection_.set(next);
            revealSelection();
        }
        return;
    }
    if (auto nearest = GraphNavigation::nearest(viewport_->center, positions)) {
        selection_.set(nearest);
        revealSelection();
    }
}

void GraphExplorerViewModel::revealSelection() {
    if (!*selection_ || !*layout_) return;
    const auto& positions = (*layout_)->positions;
    auto it = positions.find(**selection_);
    if (it == positions.end()) return;
    const GraphViewport& v = *viewport_;
    const double x = (it->second.x - v.center.x) * v.scale + v.viewWidth / 2;
    const double y = (it->second.y - v.center.y) * v.scale + v.viewHeight / 2;
    if (x >= revealMargin && x <= v.viewWidth - revealMargin && y >= revealMargin &&
        y <= v.viewHeight - revealMargin)
        return;
    followsLayout_ = false;
    animate(v.centered(it->second));
}

void GraphExplorerViewModel::reveal(const TypedID<Node>& id) {
    if (!nodesByID_.contains(id)) return;
    selection_.set(id);
    searchText.set("");
    if (!*layout_) return;
    const auto& positions = (*layout_)->positions;
    auto it = positions.find(id);
    if (it == positions.end()) return;
    followsLayout_ = false;
    GraphViewport target = viewport_->centered(it->second);
    if (target.scale < revealScaleFloor) target.scale = 1.0;
    animate(target);
}

void GraphExplorerViewModel::openSelection() {
    if (*selection_ && onOpenEntity) onOpenEntity(**selection_);
}

void GraphExplorerViewModel::open(const TypedID<Node>& id) {
    if (onOpenEntity) onOpenEntity(id);
}

void GraphExplorerViewModel::focusOn(const TypedID<Node>& id, std::optional<int64_t> depth) {
    focus_.set(id);
    depth_.set(clampedGraphDepth(depth.value_or(*depth_)));
    selection_.set(id);
    followsLayout_ = true;
    reload();
}

void GraphExplorerViewModel::setDepth(int64_t depth) {
    const int64_t clamped = clampedGraphDepth(depth);
    if (clamped == *depth_) return;
    depth_.set(clamped);
    if (*focus_) reload();
}

std::string GraphExplorerViewModel::nameInView(const TypedID<Node>& id, const std::string& otherwise) const {
    auto it = nodesByID_.find(id);
    return it == nodesByID_.end() ? otherwise : it->second.name;
}

void GraphExplorerViewModel::expand(const TypedID<Node>& id, Done done) {
    const auto finish = [done] {
        if (done) done();
    };
    if (!nodesByID_.contains(id)) return finish();
    const auto& depths = snapshot_->depthByNode;
    const int64_t base = depths.contains(id) ? depths.at(id) : 0;
    if (*focus_ && base >= maximumExpansionDepth) {
        showNotice("That is as far out as the graph goes from here. Center on " + nameInView(id, "it") +
                   " to keep exploring.");
        return finish();
    }
    const int64_t token = generation_;
    const GraphQuery q = query(id, 1, expansionBudget);
    auto weak = self_.handle();
    main_.runBlocking<GraphSnapshot>(
        [provider = provider_, q] { return provider->graph(q); },
        [weak, id, token, base, finish](GraphSnapshot result) {
            auto* self = weak.get();
            if (!self) return;
            if (token != self->generation_) return finish();
            for (auto& [node, depth] : result.depthByNode) depth += base;
            const GraphSnapshot& current = *self->snapshot_;
            const auto previousCount = static_cast<int64_t>(current.nodes.size());
            GraphSnapshot merged = current.merging(result, std::max(self->maxNodes_, previousCount));
            const int64_t added = static_cast<int64_t>(merged.nodes.size()) - previousCount;
            if (added == 0 && merged.edges.size() == current.edges.size()) {
                const std::string name = self->nameInView(id, "This entity");
                if (merged.truncated && previousCount >= self->maxNodes_)
                    self->showNotice("The graph is at its " + DisplayText::integer(self->maxNodes_) +
                                     "-entity limit. Center on " + name + " to see its neighborhood.");
                else
                    self->showNotice("All of " + name + "’s connections are already shown.");
                return finish();
            }
            self->selection_.set(id);
            self->followsLayout_ = false;
            ++self->generation_;
            self->apply(std::move(merged), *self->layout_);
            if (added > 0)
                self->showNotice("Added " + std::to_string(added) + (added == 1 ? " entity" : " entities") +
                                 " around " + self->nameInView(id, "This entity") + ".");
            finish();
        },
        [weak, finish](std::exception_ptr error) {
            if (auto* self = weak.get()) {
                self->showNotice("Couldn’t expand: " + DisplayText::errorMessage(error));
                finish();
            }
        });
}

std::vector<GraphNodeSummary> GraphExplorerViewModel::searchResults() const {
    const std::string trimmed(Text::trimmingWhiteSpace(*searchText));
    if (trimmed.empty()) return {};
    const std::string needle = graphSearchFolded(trimmed);
    struct Match {
        int rank;
        const GraphNodeSummary* node;
    };
    std::vector<Match> matches;
    for (const auto& n : snapshot_->nodes) {
        const std::string name = graphSearchFolded(n.name);
        int rank = -1;
        if (name.starts_with(needle)) {
            rank = 0;
        } else {
            std::size_t start = 0;
            while (start <= name.size()) {
                const std::size_t end = std::min(name.find(' ', start), name.size());
                const std::string_view word = std::string_view(name).substr(start, end - start);
                if (!word.empty() && word.starts_with(needle)) {
                    rank = 1;
                    break;
                }
                start = end + 1;
            }
            if (rank < 0 && name.find(needle) != std::string::npos) rank = 2;
        }
        if (rank >= 0) matches.push_back(Match{rank, &n});
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.node->degree != b.node->degree) return a.node->degree > b.node->degree;
        return graphNameOrdered(a.node->name, b.node->name);
    });
    std::vector<GraphNodeSummary> out;
    for (std::size_t i = 0; i < matches.size() && i < searchResultLimit; ++i) out.push_back(*matches[i].node);
    return out;
}

void GraphExplorerViewModel::submitSearch(Done done) {
    const auto finish = [done] {
        if (done) done();
    };
    if (auto results = searchResults(); !results.empty()) {
        reveal(results.front().id);
        return finish();
    }
    const std::string trimmed(Text::trimmingWhiteSpace(*searchText));
    if (trimmed.empty()) return finish();
    if (!lookup_) {
        showNotice("No entity named “" + trimmed + "” in this view.");
        return finish();
    }
    isSearchingMemory_.set(true);
    auto weak = self_.handle();
    main_.runBlocking<std::vector<TypedID<Node>>>(
        [lookup = lookup_, trimmed] { return lookup(trimmed); },
        [weak, trimmed, finish](std::vector<TypedID<Node>> ids) {
            auto* self = weak.get();
            if (!self) return;
            if (ids.empty()) {
                self->showNotice("Nothing in memory is called “" + trimmed + "”.");
            } else {
                self->searchText.set("");
                self->focusOn(ids.front());
            }
            self->isSearchingMemory_.set(false);
            finish();
        },
        [weak, finish](std::exception_ptr error) {
            auto* self = weak.get();
            if (!self) return;
            self->showNotice("Search failed: " + DisplayText::errorMessage(error));
            self->isSearchingMemory_.set(false);
            finish();
        });
}

std::vector<GraphExplorerViewModel::Connection> GraphExplorerViewModel::connections(const TypedID<Node>& id) const {
    std::vector<Connection> out;
    auto it = adjacency_.find(id);
    if (it == adjacency_.end()) return out;
    for (const auto& edge : it->second) {
        const TypedID<Node>& other = edge.from == id ? edge.to : edge.from;
        if (auto found = nodesByID_.find(other); found != nodesByID_.end()) out.push_back(Connection{edge, found->second});
    }
    std::stable_sort(out.begin(), out.end(), [](const Connection& a, const Connection& b) {
        if (a.edge.confidence != b.edge.confidence) return a.edge.confidence > b.edge.confidence;
        if (a.other.degree != b.other.degree) return a.other.degree > b.other.degree;
        return graphNameOrdered(a.other.name, b.other.name);
    });
    return out;
}

// MARK: - Filters

void GraphExplorerViewModel::setFilters(const GraphFilters& filters) {
    if (filters == *filters_) return;
    filters_.set(filters);
    reload();
}

void GraphExplorerViewModel::toggleKind(NodeKind kind) {
    GraphFilters next = *filters_;
    if (next.kinds.contains(kind)) next.kinds.erase(kind);
    else next.kinds.insert(kind);
    if (next.kinds.size() == allCases<NodeKind>().size()) next.kinds.clear();
    setFilters(next);
}

}  // namespace daxel::ui
