#pragma once
// The observations accepted and not yet processed: at most one per capture context (a newer one
// takes the waiting one's place) and at most `capacity`, the oldest shed to make room.

#include <cstdint>
#include <deque>
#include <utility>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelPipeline/Intake/ContextKey.hpp"

namespace daxel {

struct IntakeQueue {
    struct Item {
        ContextKey key;
        CaptureObservation observation;
    };
    enum class PushOutcome { enqueued, coalesced, shed };

    std::deque<Item> items;
    int64_t capacity = 1;
    int64_t coalescedCount = 0;
    int64_t droppedCount = 0;

    /// A queue of at least one place.
    explicit IntakeQueue(int64_t capacity) : capacity(capacity > 1 ? capacity : 1) {}

    PushOutcome push(CaptureObservation observation);
};

}  // namespace daxel
