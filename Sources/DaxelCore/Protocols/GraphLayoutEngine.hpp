#pragma once
// Lays out a graph snapshot for drawing.

#include <optional>

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// May be called from any thread; never fails.
class GraphLayoutEngine {
public:
    virtual ~GraphLayoutEngine() = default;

    /// Successive layouts of the snapshot, starting from `previous` when given; one consumer,
    /// and the work stops when it leaves.
    virtual AsyncStream<GraphLayout> layout(const GraphSnapshot& snapshot, const ForceLayoutParameters& parameters,
                                            const std::optional<GraphLayout>& previous) = 0;
};

}  // namespace daxel
