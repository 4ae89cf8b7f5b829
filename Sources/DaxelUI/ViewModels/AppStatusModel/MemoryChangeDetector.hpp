#pragma once
// Tells, from the pipeline's successive reports, when the memory may hold new or changed
// entities, memories or captures, so that screens showing the memory load it again: an
// extraction finished (its time moved on) or the pipeline went idle after working (it stored a
// capture). The first report only sets the baseline.
//
// `followMemoryChanges` is the one way a screen follows the memory: it calls `changed` on the
// main actor after every such report, for as long as the status model lives.

#include "DaxelCore/Models/Runtime/PipelineStatus.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <functional>
#include <memory>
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

/// Calls `changed` each time the pipeline's reports tell that the memory may have changed.
inline void followMemoryChanges(AppStatusModel& status, std::function<void()> changed) {
    status.addPipelineObserver(
        [changes = std::make_shared<MemoryChangeDetector>(), changed = std::move(changed)](const PipelineStatus& p) {
            if (changes->report(p)) changed();
        });
}

}  // namespace daxel::ui
