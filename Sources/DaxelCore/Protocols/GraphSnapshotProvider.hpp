#pragma once
// The part of the memory graph the graph explorer shows.

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

namespace daxel {

/// May be called from any thread, several at once; failures are thrown as DaxelError.
class GraphSnapshotProvider {
public:
    virtual ~GraphSnapshotProvider() = default;

    virtual GraphSnapshot graph(const GraphQuery& query) = 0;
};

}  // namespace daxel
