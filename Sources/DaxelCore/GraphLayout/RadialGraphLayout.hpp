#pragma once
// Places an entity's neighbourhood on rings around it: the focus at the centre, every other
// entity on the ring of its hop distance (1 when it has none or a smaller one). Within a ring
// the entities go by lower-cased name, then identifier, clockwise from straight up on odd rings
// and half a step further on even ones, so that neighbouring rings are staggered. Pure: the same
// arguments always give the same placements.

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"

#include <cstdint>
#include <map>
#include <optional>

namespace daxel {

class RadialGraphLayout {
public:
    RadialGraphLayout() = delete;

    /// The drawing area, origin top left, y downward.
    struct Size {
        double width = 0;
        double height = 0;
    };
    struct Placement {
        TypedID<Node> nodeID;
        GraphPoint position;
        int64_t depth = 0;
        bool operator==(const Placement&) const = default;
    };

    /// One placement per distinct node identifier (a repeated one keeps its later placement).
    /// Without a spacing the outermost ring lies 28 points inside the shorter side's half; a
    /// given spacing is used as it is, whatever its sign.
    static std::map<TypedID<Node>, Placement> layout(const GraphNeighborhood& neighborhood, const TypedID<Node>& focus,
                                                     Size size, std::optional<double> ringSpacing = std::nullopt);
};

}  // namespace daxel
