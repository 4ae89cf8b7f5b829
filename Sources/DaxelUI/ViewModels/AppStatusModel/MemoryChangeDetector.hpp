#pragma once
// Tells, from the pipeline's successive reports, when the memory may hold new or changed
// entities, so that screens showing the memory load it again: an extraction finished (its time
// moved on) or the pipeline went idle after working. The first report only sets the baseline.

#include "DaxelCore/Models/Runtime/PipelineStatus.hpp"

#include <optional>
#include <utility>

namespace daxel::ui {

class MemoryChangeDetector {
public:
    /// True when this report follows one of an earlier state of the memory.
    bool report(const PipelineStatus& status) {
        const auto previous = std::exchange(last_, status);
        if (!previous) return false;
        if (status.lastExtractionAt != previous->lastExtractionAt) return true;
        return status.phase == PipelineStatus::Phase::idle && previous->phase != PipelineStatus::Phase::idle;
    }

private:
    std::optional<PipelineStatus> last_;
};

}  // namespace daxel::ui
