#pragma once
// The engine that runs capture: its state and the user's controls over it.

#include "DaxelCore/Models/Runtime/CaptureState.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// Every operation may be called from any thread; none fails.
class CaptureController {
public:
    virtual ~CaptureController() = default;

    virtual CaptureState state() = 0;
    /// The state after every change; one consumer.
    virtual AsyncStream<CaptureState> stateUpdates() = 0;
    virtual void start() = 0;
    virtual void pause(PauseReason reason) = 0;
    /// Resumes after a pause.
    virtual void resume() = 0;
    virtual void stop() = 0;
};

}  // namespace daxel
