#pragma once
// The pipeline's tuning values, fixed at launch.

#include <algorithm>
#include <cstdint>

namespace daxel {

struct PipelineConfiguration {
    /// Most evidence references one node, edge or memory keeps; never below 1.
    int64_t maxEvidenceRefsPerRecord = 50;

    bool operator==(const PipelineConfiguration&) const = default;
};

}  // namespace daxel
