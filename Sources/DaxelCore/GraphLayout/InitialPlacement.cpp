#include "DaxelCore/GraphLayout/InitialPlacement.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DaxelCore/GraphLayout/SeededGenerator.hpp"

namespace daxel {

double spiralStep(double linkDistance) { return std::max(linkDistance * 0.25, 10.0); }

void placeUnseeded(std::vector<double>& x, std::vector<double>& y, std::vector<bool>& placed,
                   const std::vector<std::pair<int32_t, int32_t>>& links, const ForceLayoutParameters& parameters,
                   const std::vector<TypedID<Node>>& ids) {
    const size_t n = placed.size();
    if (std::all_of(placed.begin(), placed.end(), [](bool p) { return p; })) return;

    std::vector<std::vector<int32_t>> adjacency(n);
    for (const auto& [a, b] : links) {
        adjacency[static_cast<size_t>(a)].push_back(b);
        adjacency[static_cast<size_t>(b)].push_back(a);
    }

    // Grow outward from the placed nodes, one link at a time.
    std::vector<int32_t> frontier;
    for (size_t i = 0; i < n; ++i)
        if (placed[i]) frontier.push_back(static_cast<int32_t>(i));
    const double linkDistance = parameters.linkDistance;
    while (!frontier.empty()) {
        std::vector<int32_t> grown;
        for (int32_t f : frontier) {
            for (int32_t j : adjacency[static_cast<size_t>(f)]) {
                const auto uj = static_cast<size_t>(j);
                if (placed[uj]) continue;
                SeededGenerator generator(parameters.seed ^ SeededGenerator::stableHash(ids[uj].rawValue));
                const double u1 = generator.unit();
                const double u2 = generator.unit();
                const double angle = (u1 + u1) * std::numbers::pi;
                const double distance = linkDistance * (u2 * 0.4 + 0.6);
                x[uj] = std::cos(angle) * distance + x[static_cast<size_t>(f)];
                y[uj] = std::sin(angle) * distance + y[static_cast<size_t>(f)];
                placed[uj] = true;
                grown.push_back(j);
            }
        }
        frontier = std::move(grown);
    }

    // The rest goes on a spiral around everything placed so far.
    double cx = 0, cy = 0;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!placed[i]) continue;
        cx += x[i];
        cy += y[i];
        ++count;
    }
    if (count > 0) {
        cx /= static_cast<double>(count);
        cy /= static_cast<double>(count);
    }
    double spread = 0;
    for (size_t i = 0; i < n; ++i)
        if (placed[i]) spread = std::max(spread, std::hypot(x[i] - cx, y[i] - cy));
    const double step = spiralStep(linkDistance);
    SeededGenerator generator(parameters.seed);
    double slot = 0;
    for (size_t i = 0; i < n; ++i) {
        if (placed[i]) continue;
        const double angle = slot * kGoldenAngle;
        const double r = spread + step * std::sqrt(slot + 0.5);
        const double u1 = generator.unit();
        const double u2 = generator.unit();
        x[i] = cx + std::cos(angle) * r + (u1 - 0.5) * 0.01;
        y[i] = cy + std::sin(angle) * r + (u2 - 0.5) * 0.01;
        placed[i] = true;
        slot += 1;
    }
}

}  // namespace daxel
