#include "DaxelCore/GraphLayout/GraphRenderPlan.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <unordered_map>

#include "DaxelCore/GraphLayout/GraphNodeMetrics.hpp"

namespace daxel::GraphRenderPlanner {

double viewRadius(int64_t degree, double scale) {
    const double r = scale * GraphNodeMetrics::radius(degree);
    if (std::isnan(r)) return minimumDotRadius;
    return std::max(r, minimumDotRadius);
}

std::string edgeKindText(const EdgeKind& kind) {
    std::string text = kind.rawValue();
    for (char& c : text) {
        if (c == '_') c = ' ';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

GraphRenderPlan plan(const GraphRenderInput& input) {
    return plan(GraphRenderSource{input.nodes, input.edges, input.positions, input.index, input.viewport,
                                  input.selection, input.hovered, input.focus});
}

GraphRenderPlan plan(const GraphRenderSource& input) {
    const GraphViewport& viewport = input.viewport;
    const double s = viewport.scale, W = viewport.viewWidth, H = viewport.viewHeight;
    if (!(W > 0) || !(H > 0) || input.positions.empty()) return GraphRenderPlan::empty();

    GraphRenderPlan out;
    out.level = GraphDetailLevels::forScale(s);
    const double m = cullingMargin / s;
    const ScreenRect cull{viewport.center.x - (W / s) * 0.5 - m, viewport.center.y - (H / s) * 0.5 - m, W / s + 2 * m,
                          H / s + 2 * m};

    // The neighbourhood of the selected (else hovered) node, the emphasised nodes, the edge-label anchor.
    std::set<TypedID<Node>> neighbourhood;
    const auto& anchor = input.selection ? input.selection : input.hovered;
    if (anchor) {
        neighbourhood.insert(*anchor);
        for (const auto& edge : input.edges) {
            if (edge.from == *anchor) neighbourhood.insert(edge.to);
            if (edge.to == *anchor) neighbourhood.insert(edge.from);
        }
    }
    const auto emphasised = [&](const TypedID<Node>& id) {
        return (input.selection && *input.selection == id) || (input.hovered && *input.hovered == id);
    };
    const auto& labelAnchor = input.hovered ? input.hovered : input.selection;
    const bool showsEdgeLabels = s >= GraphDetailLevels::standardThreshold;

    struct Ordinary {
        GraphRenderPlan::EdgeMark mark;
        double confidence;
        size_t order;
    };
    std::vector<Ordinary> ordinary;
    ordinary.reserve(input.edges.size());
    std::vector<GraphRenderPlan::EdgeMark> highlighted;
    // Each edge looks up both its ends: by hash, not through the ordered map.
    std::unordered_map<std::string_view, const GraphPoint*> positions;
    positions.reserve(input.positions.size());
    for (const auto& [id, point] : input.positions) positions.emplace(id.rawValue, &point);
    const auto position = [&](const TypedID<Node>& id) -> const GraphPoint* {
        const auto found = positions.find(id.rawValue);
        return found == positions.end() ? nullptr : found->second;
    };
    for (const auto& edge : input.edges) {
        const GraphPoint* from = position(edge.from);
        const GraphPoint* to = position(edge.to);
        if (!from || !to) continue;
        if (!GraphCulling::segmentIntersects(*from, *to, cull)) continue;
        GraphRenderPlan::EdgeMark mark{edge.id, edge.kind, viewport.toView(*from), viewport.toView(*to),
                                       emphasised(edge.from) || emphasised(edge.to)};
        if (showsEdgeLabels && labelAnchor && (edge.from == *labelAnchor || edge.to == *labelAnchor))
            out.edgeLabels.push_back({edge.id, edgeKindText(edge.kind), mark.midpoint()});
        if (mark.isHighlighted) highlighted.push_back(std::move(mark));
        else ordinary.push_back({std::move(mark), edge.confidence, ordinary.size()});
    }
    const auto total = static_cast<int64_t>(ordinary.size() + highlighted.size());
    if (total > edgeBudget) {
        const auto kept = static_cast<size_t>(std::max<int64_t>(edgeBudget - static_cast<int64_t>(highlighted.size()), 0));
        // Confidence that is not a number ranks lowest.
        const auto rank = [](double c) { return std::isnan(c) ? -INFINITY : c; };
        std::stable_sort(ordinary.begin(), ordinary.end(), [&](const Ordinary& a, const Ordinary& b) {
            return rank(a.confidence) > rank(b.confidence);
        });
        ordinary.resize(std::min(kept, ordinary.size()));
        std::sort(ordinary.begin(), ordinary.end(), [](const Ordinary& a, const Ordinary& b) { return a.order < b.order; });
    }
    out.edges.reserve(ordinary.size() + highlighted.size());
    for (auto& o : ordinary) out.edges.push_back(std::move(o.mark));
    for (auto& h : highlighted) out.edges.push_back(std::move(h));

    std::vector<GraphRenderPlan::NodeMark> emphasisedMarks;
    std::vector<GraphLabelCandidate> candidates;
    for (const auto& entry : input.index.entries(cull)) {
        const auto found = input.nodes.find(entry.id);
        if (found == input.nodes.end()) continue;
        const GraphNodeSummary& summary = found->second;
        GraphRenderPlan::NodeMark mark;
        mark.id = entry.id;
        mark.kind = summary.kind;
        mark.isSelected = input.selection && *input.selection == entry.id;
        mark.isHovered = input.hovered && *input.hovered == entry.id;
        mark.isFocus = input.focus && *input.focus == entry.id;
        mark.center = viewport.toView(entry.point);
        mark.radius = viewRadius(summary.degree, s);
        mark.opacity = GraphNodeMetrics::opacity(summary.confidence);
        const bool inNeighbourhood = neighbourhood.contains(entry.id);
        mark.isDimmed = input.selection && !inNeighbourhood;
        const bool isEmphasised = mark.isSelected || mark.isHovered || mark.isFocus;
        if (isEmphasised || showsEdgeLabels) {
            const double bonus = inNeighbourhood ? 1'000'000 : 0;
            candidates.push_back(GraphLabelCandidate{
                entry.id, mark.center, mark.radius,
                GraphLabelPlanner::estimatedWidth(summary.name, labelFontSize, maximumLabelWidth), labelHeight,
                summary.confidence + (bonus + static_cast<double>(summary.degree)), isEmphasised});
        }
        (isEmphasised ? emphasisedMarks : out.nodes).push_back(mark);
    }
    const auto paintRank = [](const GraphRenderPlan::NodeMark& n) { return n.isSelected ? 2 : n.isHovered ? 1 : 0; };
    std::stable_sort(emphasisedMarks.begin(), emphasisedMarks.end(),
                     [&](const auto& a, const auto& b) { return paintRank(a) < paintRank(b); });
    out.nodes.insert(out.nodes.end(), emphasisedMarks.begin(), emphasisedMarks.end());

    for (const auto& candidate :
         GraphLabelPlanner::plan(candidates, GraphDetailLevels::labelBudget(out.level), labelSpacing)) {
        const auto found = input.nodes.find(candidate.id);
        if (found == input.nodes.end()) continue;
        out.labels.push_back({candidate.id, found->second.name, candidate.frame(), candidate.isPinned});
    }
    return out;
}

}  // namespace daxel::GraphRenderPlanner
