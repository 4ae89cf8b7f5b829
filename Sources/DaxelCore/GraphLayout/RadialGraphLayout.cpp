#include "DaxelCore/GraphLayout/RadialGraphLayout.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace daxel {

namespace {

struct RadialRingEntry {
    const Node* node;
    /// Lower-cased by the default mapping and composed, so that canonically equivalent names
    /// compare equal and the rest by code point.
    std::string key;
};

}  // namespace

std::map<TypedID<Node>, RadialGraphLayout::Placement> RadialGraphLayout::layout(const GraphNeighborhood& neighborhood,
                                                                                const TypedID<Node>& focus, Size size,
                                                                                std::optional<double> ringSpacing) {
    std::map<int64_t, std::vector<RadialRingEntry>> rings;
    for (const Node& node : neighborhood.nodes) {
        int64_t ring = 0;
        if (node.id != focus) {
            auto depth = neighborhood.depthByNode.find(node.id);
            ring = depth == neighborhood.depthByNode.end() ? 1 : std::max<int64_t>(depth->second, 1);
        }
        rings[ring].push_back({&node, Text::normalized(Text::lowercased(node.name), Text::NormalizationForm::nfc)});
    }
    double spacing = 0;
    if (ringSpacing) {
        spacing = *ringSpacing;
    } else if (!rings.empty() && rings.rbegin()->first >= 1) {
        spacing = std::max(0.0, std::min(size.width, size.height) * 0.5 - 28) / static_cast<double>(rings.rbegin()->first);
    }
    const GraphPoint centre{size.width * 0.5, size.height * 0.5};

    // Later entries replace earlier ones under the same identifier: rings are walked in the
    // order the nodes came, so the node listed last wins whatever its ring.
    std::map<const Node*, Placement> byNode;
    for (auto& [ring, entries] : rings) {
        std::stable_sort(entries.begin(), entries.end(), [](const RadialRingEntry& a, const RadialRingEntry& b) {
            if (a.key != b.key) return a.key < b.key;
            return a.node->id.rawValue < b.node->id.rawValue;
        });
        const double n = static_cast<double>(entries.size());
        const double start = ring % 2 == 1 ? -std::numbers::pi / 2 : std::numbers::pi / n - std::numbers::pi / 2;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            GraphPoint position = centre;
            if (ring > 0) {
                const double angle = start + (static_cast<double>(j) * 2 * std::numbers::pi) / n;
                const double radius = spacing * static_cast<double>(ring);
                position = {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
            }
            byNode[entries[j].node] = Placement{entries[j].node->id, position, ring};
        }
    }
    std::map<TypedID<Node>, Placement> placements;
    for (const Node& node : neighborhood.nodes) placements.insert_or_assign(node.id, byNode.at(&node));
    return placements;
}

}  // namespace daxel
