#include "DaxelCore/GraphLayout/ForceSimulation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <unordered_set>

#include "DaxelCore/GraphLayout/GraphNodeMetrics.hpp"
#include "DaxelCore/GraphLayout/InitialPlacement.hpp"

namespace daxel {

ForceSimulation::ForceSimulation(const GraphSnapshot& snapshot, const ForceLayoutParameters& parameters,
                                 const std::optional<GraphLayout>& previous)
    : parameters_(parameters), lastMeanDisplacement_(std::numeric_limits<double>::infinity()) {
    // Nodes by id, the later summary of an id winning; the map orders ids by their bytes.
    std::map<TypedID<Node>, const GraphNodeSummary*> byID;
    for (const auto& node : snapshot.nodes) byID[node.id] = &node;
    const size_t n = byID.size();
    std::map<TypedID<Node>, int32_t> indexOf;
    std::vector<int64_t> degrees;
    ids_.reserve(n);
    for (const auto& [id, summary] : byID) {
        indexOf.emplace(id, static_cast<int32_t>(ids_.size()));
        ids_.push_back(id);
        degrees.push_back(summary->degree);
    }

    // One pair per unordered node pair, self-loops and dangling edges dropped.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::unordered_set<int64_t> keys;
    const auto width = static_cast<int64_t>(std::max<size_t>(n, 1));
    for (const auto& edge : snapshot.edges) {
        const auto from = indexOf.find(edge.from), to = indexOf.find(edge.to);
        if (from == indexOf.end() || to == indexOf.end() || from->second == to->second) continue;
        const int32_t a = std::min(from->second, to->second), b = std::max(from->second, to->second);
        if (keys.insert(a * width + b).second) pairs.emplace_back(a, b);
    }
    std::sort(pairs.begin(), pairs.end());

    std::vector<int64_t> count(n, 0);
    for (const auto& [a, b] : pairs) {
        ++count[static_cast<size_t>(a)];
        ++count[static_cast<size_t>(b)];
    }
    radii_.resize(n);
    for (size_t i = 0; i < n; ++i) radii_[i] = GraphNodeMetrics::radius(std::max(degrees[i], count[i]));
    links_.reserve(pairs.size());
    for (const auto& [s, t] : pairs) {
        const auto us = static_cast<size_t>(s), ut = static_cast<size_t>(t);
        const auto cs = static_cast<double>(count[us]), ct = static_cast<double>(count[ut]);
        links_.push_back(Link{s, t, parameters.linkDistance + (radii_[us] + radii_[ut]) * 0.5,
                              1 / std::max(std::min(cs, ct), 1.0), cs / (cs + ct)});
    }

    x_.assign(n, 0);
    y_.assign(n, 0);
    seeded_.assign(n, false);
    std::vector<bool> placed(n, false);
    size_t known = 0;
    if (previous) {
        for (size_t i = 0; i < n; ++i) {
            const auto found = previous->positions.find(ids_[i]);
            if (found == previous->positions.end()) continue;
            if (!std::isfinite(found->second.x) || !std::isfinite(found->second.y)) continue;
            x_[i] = found->second.x;
            y_[i] = found->second.y;
            seeded_[i] = true;
            placed[i] = true;
            ++known;
        }
    }
    placeUnseeded(x_, y_, placed, pairs, parameters, ids_);

    alpha_ = known == 0 ? 1.0
                        : std::min(static_cast<double>(n - known) / static_cast<double>(std::max<size_t>(n, 1)) + 0.2,
                                   1.0);
    alphaDecay_ = 1 - std::pow(0.001, 1 / static_cast<double>(std::max<int64_t>(parameters.maxIterations, 1)));
    isSettled_ = parameters.maxIterations < 1 || n == 0;
    vx_.assign(n, 0);
    vy_.assign(n, 0);
    paddedRadii_.resize(n);
    for (size_t i = 0; i < n; ++i) paddedRadii_[i] = radii_[i] + 3;
}

double ForceSimulation::tick() {
    const size_t n = ids_.size();
    if (n == 0 || isSettled_) return 0;
    ++iterations_;
    alpha_ += (0 - alpha_) * alphaDecay_;
    if (predictedX_.size() != n) {
        predictedX_.assign(n, 0);
        predictedY_.assign(n, 0);
    }

    for (const Link& link : links_) {
        const auto s = static_cast<size_t>(link.source), t = static_cast<size_t>(link.target);
        double dx = x_[t] + vx_[t] - x_[s] - vx_[s];
        double dy = y_[t] + vy_[t] - y_[s] - vy_[s];
        double l = std::sqrt(dx * dx + dy * dy);
        // Far-flung nodes (around 1e160 apart) overflow the square; hypot keeps the length finite.
        if (!std::isfinite(l)) l = std::hypot(dx, dy);
        if (l < 1e-9) {
            dx = 0.001;
            dy = 0;
            l = 0.001;
        }
        const double k = (l - link.distance) / l * alpha_ * link.strength;
        dx *= k;
        dy *= k;
        vx_[t] -= dx * link.bias;
        vy_[t] -= dy * link.bias;
        vx_[s] += dx * (1 - link.bias);
        vy_[s] += dy * (1 - link.bias);
    }

    tree_.build(x_, y_);
    if (!tree_.cells.empty()) {
        const double strength = alpha_ * (-0.15 * parameters_.repulsion);
        const double range = 8 * parameters_.linkDistance;
        const double rangeSquared = std::isfinite(range) ? range * range : std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < n; ++i) {
            const auto [fx, fy] =
                tree_.repulsion(static_cast<int32_t>(i), x_, y_, strength, rangeSquared, parameters_.theta);
            vx_[i] += fx;
            vy_[i] += fy;
        }
    }

    const double g = alpha_ * parameters_.gravity;
    for (size_t i = 0; i < n; ++i) {
        vx_[i] -= x_[i] * g;
        vy_[i] -= y_[i] * g;
        predictedX_[i] = x_[i] + vx_[i];
        predictedY_[i] = y_[i] + vy_[i];
    }

    if (n >= 2) {
        const double largest = *std::max_element(radii_.begin(), radii_.end());
        collisionGrid_.rebuild(predictedX_, predictedY_, std::max(2 * (largest + 3), 1.0));
        for (size_t k = 0; k < n; ++k) {
            const double rk = paddedRadii_[k];
            collisionGrid_.candidates(static_cast<int32_t>(k), predictedX_, predictedY_, [&](int32_t jj) {
                const auto j = static_cast<size_t>(jj);
                const double rj = paddedRadii_[j];
                double dx = predictedX_[k] - predictedX_[j];
                double dy = predictedY_[k] - predictedY_[j];
                double d2 = dx * dx + dy * dy;
                const double reach = rk + rj;
                if (!(d2 < reach * reach)) return;
                if (d2 < 1e-12) {
                    const double degrees = static_cast<double>((17 * k + j) % 360);
                    const double angle = degrees * std::numbers::pi / 180;
                    dx = 0.001 * std::cos(angle);
                    dy = 0.001 * std::sin(angle);
                    d2 = 1e-6;
                }
                const double d = std::sqrt(d2);
                const double m = (reach - d) / d * 0.7;
                const double share = rj * rj / (rk * rk + rj * rj);
                vx_[k] += share * dx * m;
                vy_[k] += share * dy * m;
                vx_[j] -= (1 - share) * dx * m;
                vy_[j] -= (1 - share) * dy * m;
            });
        }
    }

    double moved = 0;
    for (size_t i = 0; i < n; ++i) {
        vx_[i] *= 0.6;
        vy_[i] *= 0.6;
        x_[i] += vx_[i];
        y_[i] += vy_[i];
        moved += std::sqrt(vx_[i] * vx_[i] + vy_[i] * vy_[i]);
    }
    lastMeanDisplacement_ = moved / static_cast<double>(n);
    if (iterations_ >= parameters_.maxIterations || alpha_ < alphaMinimum ||
        (lastMeanDisplacement_ < parameters_.settleThreshold && iterations_ > 11))
        isSettled_ = true;
    return lastMeanDisplacement_;
}

void ForceSimulation::runToCompletion() {
    while (!isSettled_ && !ids_.empty()) tick();
}

GraphLayout ForceSimulation::layout() const {
    GraphLayout out;
    for (size_t i = 0; i < ids_.size(); ++i) out.positions.emplace_hint(out.positions.end(), ids_[i], GraphPoint{x_[i], y_[i]});
    out.bounds = boundsOf(out.positions);
    out.isSettled = isSettled_;
    out.iterations = iterations_;
    return out;
}

}  // namespace daxel
