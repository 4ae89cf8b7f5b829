#include "DaxelPipeline/Intake/IntakeQueue.hpp"

namespace daxel {

IntakeQueue::PushOutcome IntakeQueue::push(CaptureObservation observation) {
    ContextKey key(observation.app, observation.windowTitle, observation.url);
    for (auto& item : items)
        if (item.key == key) {
            item.observation = std::move(observation);
            ++coalescedCount;
            return PushOutcome::coalesced;
        }
    PushOutcome outcome = PushOutcome::enqueued;
    if (static_cast<int64_t>(items.size()) >= capacity) {
        items.pop_front();
        ++droppedCount;
        outcome = PushOutcome::shed;
    }
    items.push_back(Item{std::move(key), std::move(observation)});
    return outcome;
}

}  // namespace daxel
