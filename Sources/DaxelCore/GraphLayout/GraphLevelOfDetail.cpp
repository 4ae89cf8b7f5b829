#include "DaxelCore/GraphLayout/GraphLevelOfDetail.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace GraphDetailLevels {

GraphDetailLevel forScale(double scale) {
    if (scale < standardThreshold) return GraphDetailLevel::overview;
    if (scale < detailedThreshold) return GraphDetailLevel::standard;
    return GraphDetailLevel::detailed;
}

std::optional<GraphDetailLevel> fromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 2) return std::nullopt;
    return static_cast<GraphDetailLevel>(rawValue);
}

int64_t labelBudget(GraphDetailLevel level) {
    switch (level) {
        case GraphDetailLevel::overview: return 0;
        case GraphDetailLevel::standard: return 40;
        case GraphDetailLevel::detailed: return 400;
    }
    return 0;
}

double edgeLineWidth(GraphDetailLevel level) {
    switch (level) {
        case GraphDetailLevel::overview: return 0.5;
        case GraphDetailLevel::standard: return 0.8;
        case GraphDetailLevel::detailed: return 1.0;
    }
    return 1.0;
}

double edgeOpacity(GraphDetailLevel level) {
    switch (level) {
        case GraphDetailLevel::overview: return 0.3;
        case GraphDetailLevel::standard: return 0.4;
        case GraphDetailLevel::detailed: return 0.5;
    }
    return 0.5;
}

}  // namespace GraphDetailLevels

namespace GraphLabelPlanner {

double estimatedWidth(std::string_view text, double fontSize, double maximumWidth) {
    const double estimate = fontSize * static_cast<double>(Text::graphemeCount(text)) * 0.56 + 8;
    return estimate < maximumWidth ? estimate : maximumWidth;
}

std::vector<GraphLabelCandidate> plan(const std::vector<GraphLabelCandidate>& candidates, int64_t budget,
                                      double spacing) {
    std::vector<GraphLabelCandidate> sorted = candidates;
    // A priority that is not a number ranks lowest, which keeps the order a strict weak one.
    auto rank = [](double priority) { return std::isnan(priority) ? -INFINITY : priority; };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const GraphLabelCandidate& a, const GraphLabelCandidate& b) {
        if (a.isPinned != b.isPinned) return a.isPinned;
        if (rank(a.priority) != rank(b.priority)) return rank(a.priority) > rank(b.priority);
        return a.id.rawValue < b.id.rawValue;
    });
    std::vector<GraphLabelCandidate> accepted;
    std::vector<ScreenRect> occupied;
    int64_t count = 0;
    for (const auto& candidate : sorted) {
        if (!candidate.isPinned && count >= budget) break;
        const ScreenRect f = candidate.frame();
        const bool collides = std::any_of(occupied.begin(), occupied.end(), [&](const ScreenRect& p) {
            return f.x < p.x + p.width + spacing && p.x < f.x + f.width + spacing && f.y < p.y + p.height + spacing &&
                   p.y < f.y + f.height + spacing;
        });
        if (collides && !candidate.isPinned) continue;
        accepted.push_back(candidate);
        occupied.push_back(f);
        if (!candidate.isPinned) ++count;
    }
    return accepted;
}

}  // namespace GraphLabelPlanner

}  // namespace daxel
