#pragma once
// Start positions for the nodes of a force simulation that have none from the previous layout.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

namespace daxel {

/// The golden angle, π × (3 − √5), in radians: the turn between successive spiral slots.
inline constexpr double kGoldenAngle = 2.399963229728653;

/// The distance between spiral rings for a link length: a quarter of it, at least 10.
double spiralStep(double linkDistance);

/// Gives every node whose `placed` entry is false a reproducible start position: beside the first
/// placed node that reaches it through `links` (breadth first, at a seeded angle and 0.6 to 1.0
/// link lengths away, seeded by the run's seed XOR the hash of its own id), or else on a sunflower
/// spiral around the placed ones. `links` are index pairs (a, b) with a < b in sorted order.
/// Every `placed` entry is true on return.
void placeUnseeded(std::vector<double>& x, std::vector<double>& y, std::vector<bool>& placed,
                   const std::vector<std::pair<int32_t, int32_t>>& links, const ForceLayoutParameters& parameters,
                   const std::vector<TypedID<Node>>& ids);

}  // namespace daxel
