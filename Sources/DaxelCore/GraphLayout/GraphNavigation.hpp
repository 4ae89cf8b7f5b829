#pragma once
// Arrow-key moves between graph nodes and the node nearest a point.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

namespace daxel {

enum class GraphDirection { up, down, left, right };

namespace GraphDirections {
inline constexpr std::array<GraphDirection, 4> allCases{GraphDirection::up, GraphDirection::down,
                                                        GraphDirection::left, GraphDirection::right};
std::string_view rawValue(GraphDirection direction);
std::optional<GraphDirection> fromRawValue(std::string_view text);
/// The unit vector in layout coordinates (y grows downward, so up is (0, −1)).
GraphPoint unitVector(GraphDirection direction);
}  // namespace GraphDirections

namespace GraphNavigation {
/// The best node within 54° of the direction from `from`: among its neighbours first, then
/// among all positioned nodes; nearer and straighter ahead wins, the smaller id on ties.
std::optional<TypedID<Node>> next(const TypedID<Node>& from, GraphDirection direction,
                                  const std::map<TypedID<Node>, GraphPoint>& positions,
                                  const std::set<TypedID<Node>>& neighbors);
/// The node closest to the point, the smaller id on ties.
std::optional<TypedID<Node>> nearest(GraphPoint point, const std::map<TypedID<Node>, GraphPoint>& positions);
}  // namespace GraphNavigation

}  // namespace daxel
